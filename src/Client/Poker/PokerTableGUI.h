#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Client/Poker/ClientTableLink.h"
#include "Client/Poker/PokerChipGUI.h"
#include "Core/TableGameMode.h"
#include "Networking/Poker/PokerTableView.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/Routine.h"
#include "tween/TweenHandle.h"
#include "uikit/ModalWindow.h"

class PokerApproveGUI;
class PokerControlsGUI;
class PokerGeneralGUI;
class PokerJoinSwaraGUI;
class PokerPlayerGUI;
class PokerRaiseGUI;
class PokerSoundsManager;
class PokerTableController;
class PokerTablePlayer;

// The table scene's view of the game: one seat view per seat of the client's table, laid out
// on the anchors of the table's game mode so that the local player sits at the bottom (screen
// seat 0); the deal animation, the reveal of the dealt cards, the match start and end and the
// two bank chips. It hands seat views to the player objects and takes them back, and passes
// the player objects' requests on to the windows, controls, status line and sounds behind it.
//
// It exists only on a client and sends nothing itself. Seat views destroyed when the client
// stops, and player objects that are gone, are skipped by every walk.
class PokerTableGUI : public engine::Component, public PokerTableView {
 public:
  // Where one screen seat stands: the seat view's anchor and its bet chip's anchor (the deck
  // stands there too when the seat deals).
  struct PlayerPosition {
    engine::Ref<engine::GameObject> playerPosition;
    engine::Ref<engine::GameObject> itemsPosition;
  };

  // The live table view of the loaded table scene, or nullptr.
  static PokerTableGUI* Instance() { return dynamic_cast<PokerTableGUI*>(PokerTableView::Instance()); }

  // Scene values.
  engine::Ref<PokerApproveGUI> approveGUI;
  engine::Ref<PokerJoinSwaraGUI> joinSwaraGUI;
  engine::Ref<PokerRaiseGUI> raiseGUI;
  engine::Ref<PokerControlsGUI> controlsGUI;
  engine::Ref<PokerGeneralGUI> generalGUI;
  engine::Ref<PokerSoundsManager> soundsManager;
  engine::Ref<PokerChipGUI> tableBankGUI;
  engine::Ref<PokerChipGUI> swaraBankGUI;
  engine::Ref<PokerChipGUI> remainderChipGUI;
  engine::Ref<uikit::ModalWindow> disallowedDisconnectModal;
  engine::Ref<uikit::ModalWindow> insufficientFundsToAddBalanceModal;
  engine::Ref<engine::GameObject> tableVisualPoker36;
  engine::Ref<engine::GameObject> tableVisualPoker21;
  engine::Ref<engine::GameObject> deckVisual;
  engine::Ref<engine::GameObject> cardVisual;
  // Builds one seat view (a PokerPlayerGUI on the root) and one bet chip.
  engine::Template playerTemplate;
  engine::Template chipTemplate;
  std::vector<PlayerPosition> playerPositionsPoker36;
  std::vector<PlayerPosition> playerPositionsPoker21;
  // Places the first `seats` anchors of the mode's list for a table of that many seats (the
  // scene spreads them around its table); runs before the seat views are made.
  std::function<void(TableGameMode mode, int seats)> arrangeSeats;

  int LocalPlayerPosition() const { return localPlayerPosition_; }
  bool PlayingGiveAnimation() const { return playingGiveAnimation_; }
  bool IsInitialized() const { return isInitialized_; }
  // The number of seat views (the table's seats once initialised, else 0).
  int SeatCount() const { return static_cast<int>(players_.size()); }
  // The live seat view of a screen seat, or nullptr.
  PokerPlayerGUI* Seat(int relativePosition) const;
  // The live player objects that hold a seat view, in their current order.
  std::vector<PokerTablePlayer*> TablePlayers() const;

  // Creates the seat views once the client's table is known.
  void Init();
  // The screen seat of a table seat and back, for the current layout; -1 when out of range.
  int GetRelativePosition(int position) const;
  int GetAbsolutePosition(int position) const;
  // Hides the status line and the move controls (the developer tools do after a stop).
  void HideTableControls();
  // The first listed dealer and his index in the list.
  bool TryGetDealer(PokerTablePlayer*& dealer, int& index) const;

  // PokerTableView.
  void MatchStarted() override;
  void MatchEnded() override;
  void CardsAreGiven() override;
  void UpdateTotalBank() override;
  void UpdateSwaraBank() override;
  void GiveCards(double endTime) override;
  void OnStopClient() override;
  PokerSeatView* GetGUI(PokerTablePlayer& player) override;
  void ReleaseGUI(PokerTablePlayer& player) override;
  bool IsSeatOf(const PokerSeatView* seat, const PokerTablePlayer& player) const override;
  void UpdatePositions(int position) override;
  void UpdateReserveButtons() override;
  void ShowApproveWindow(PokerTablePlayer& player) override;
  void HideApproveWindow() override;
  void HideRaiseWindow() override;
  void ShowControls(PokerTablePlayer& player) override;
  void ShowStatusLine() override;
  void ShowDisallowedDisconnectModal() override;
  void HideDisallowedDisconnectModal() override;
  void UpdateCountdown(float remainingSeconds) override;
  void StopCountdown() override;

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  // Refuses to lay out: logs, leaves a reason for the disconnect popup and disconnects.
  void FailInit(const std::string& error);
  void ForgetDeadPlayers();
  void StopGiveAnimation();
  engine::Routine ResetAllAfterFrame();
  engine::Routine RevealAfterFrames();
  engine::Routine ClearSeatsAfterFrame();
  engine::Routine StartMatchAfterDelay();

  ClientTableLink table_;
  int localPlayerPosition_ = 0;
  std::vector<engine::Ref<PokerPlayerGUI>> players_;
  bool playingGiveAnimation_ = false;
  std::vector<engine::Ref<PokerTablePlayer>> tablePlayers_;
  engine::RoutineHandle startMatchRoutine_;
  tween::TweenHandle giveAnimationSequence_;
  bool isInitialized_ = false;
};
