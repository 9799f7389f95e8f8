#pragma once

class PokerSeatView;
class PokerTablePlayer;

// The table scene's view of the game, as the game's client code drives it: the table object's
// hooks and remote call, and the player objects' hooks, call it. The client's table view
// implements it (with its windows, controls, status line and sounds behind it) and announces
// itself as the Instance while it lives; the scene exists before any table or player object is
// created on the client.
class PokerTableView {
 public:
  virtual ~PokerTableView();

  // The table view of this client; nullptr when there is none (on the table server).
  static PokerTableView* Instance() { return instance_; }
  // The view announces itself; a view that goes away stops being the Instance.
  static void SetInstance(PokerTableView* view) { instance_ = view; }

  // The table object.
  virtual void MatchStarted() = 0;
  virtual void MatchEnded() = 0;
  virtual void CardsAreGiven() = 0;
  virtual void UpdateTotalBank() = 0;
  virtual void UpdateSwaraBank() = 0;
  // The deal animation, to be over at `endTime` on the network clock.
  virtual void GiveCards(double endTime) = 0;
  virtual void OnStopClient() = 0;

  // Seats: the seat widget for a seated player, nullptr before the view is laid out.
  virtual PokerSeatView* GetGUI(PokerTablePlayer& player) = 0;
  // Unregisters the player and clears his seat if it still shows him.
  virtual void ReleaseGUI(PokerTablePlayer& player) = 0;
  // Whether `seat` is one of the view's live seats and shows `player` (a seat handed to
  // another player since, or destroyed with the seats when the client stopped, is not). The
  // seat is compared, never read, until it is known to be live.
  virtual bool IsSeatOf(const PokerSeatView* seat, const PokerTablePlayer& player) const = 0;
  // Turns the table so that `position` is at the local user's place.
  virtual void UpdatePositions(int position) = 0;
  virtual void UpdateReserveButtons() = 0;

  // Windows and controls of the local user.
  virtual void ShowApproveWindow(PokerTablePlayer& player) = 0;
  virtual void HideApproveWindow() = 0;
  virtual void HideRaiseWindow() = 0;
  virtual void ShowControls(PokerTablePlayer& player) = 0;
  virtual void ShowStatusLine() = 0;
  virtual void ShowDisallowedDisconnectModal() = 0;
  virtual void HideDisallowedDisconnectModal() = 0;

  // The turn countdown sound of the local user.
  virtual void UpdateCountdown(float remainingSeconds) = 0;
  virtual void StopCountdown() = 0;

 private:
  static inline PokerTableView* instance_ = nullptr;
};
