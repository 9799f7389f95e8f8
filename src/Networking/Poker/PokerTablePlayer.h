#pragma once

#include <cstdint>

#include "Core/CardsEnum.h"
#include "Networking/NetworkSerializers.h"
#include "Networking/Poker/PokerAction.h"
#include "Networking/TablePlayer.h"
#include "engine/Event.h"
#include "engine/Ref.h"
#include "net/SyncField.h"

class PokerSeatView;
class PokerTableController;
class PokerTablePlayerData;
class PokerTableView;

// The game's networked player: one object per user at a table, owned by his connection. It adds
// the per-game state every client of the table sees (bits 20-26), the game's commands, which
// it hands to its table, and the two remote calls the table sends through it. Its private half
// is the PokerTablePlayerData on the same object.
//
// Client side it binds itself to its seat in the table view once both its own start and the
// client's table are known (CompleteInit, once), and turns the changes of its fields into calls
// on the views (PokerTableView, PokerSeatView).
class PokerTablePlayer : public TablePlayer {
 public:
  PokerTablePlayer();
  ~PokerTablePlayer() override;

  // Synchronized fields, bits 20-26.
  net::SyncField<bool> isDealer{false, &PokerTablePlayer::IsDealerHook};
  net::SyncField<bool> isFallen{false, &PokerTablePlayer::IsFallenHook};
  net::SyncField<bool> isAllIn{false, &PokerTablePlayer::IsAllInHook};
  // His bet in the current game, the ante not included.
  net::SyncField<int> currentBet{0, &PokerTablePlayer::CurrentBetHook};
  net::SyncField<int> anteBet{0, &PokerTablePlayer::AnteBetHook};
  net::SyncField<bool> viewedCards{false, &PokerTablePlayer::ViewedCardsHook};
  // He has put money in without having seen his cards.
  net::SyncField<bool> isPlayingDark{false, &PokerTablePlayer::IsPlayingDarkHook};

  // Server side, never sent: the settlement's results for him.
  int winAmount = 0;
  int remainder = 0;
  int commissionAmount = 0;
  // The table that created him; his commands go to it.
  engine::Ref<PokerTableController> pokerTableController;
  // The sibling hand data, set by the template.
  engine::Ref<PokerTablePlayerData> data;

  // Client: the seat widget he was bound to, or nullptr. Read it through BoundSeat.
  PokerSeatView* gui = nullptr;
  // Client: the bound seat widget while it is live and still shows him.
  PokerSeatView* BoundSeat() const;

  // Client senders of the game's commands (on the owned player object).
  bool ApproveJoinCmd(int balance) const;
  bool RaiseCmd(int amount) const;
  bool MatchCmd() const;
  bool AllInCmd() const;
  bool DarkCheckCmd() const;
  bool FallCmd() const;
  bool ViewCardsCmd() const;
  bool RefuseSwaraJoinCmd() const;
  bool AcceptSwaraJoinCmd(int addBalanceAmount) const;
  bool RequestReApproveCmd() const;

  // Server senders of the remote calls, to every client that observes the object.
  bool ActionTakenRpc(PokerAction action) const;
  bool GameFinishedRpc(int totalBank, int finalBet, int remainderAmount, int preWinBalance, int win, CardsEnum card1, CardsEnum card2,
                       CardsEnum card3, std::uint16_t handValue, bool hasWinners) const;

  // Client: whether the local user may buy into the pending swara now.
  bool CanJoinSwaraClient() const;
  // Client: his table balance as the last settled game left it (the balance before the return
  // and the win, plus both), and how many settlements of his he has seen. A stop that follows
  // the settlement returns the money at once; this keeps what the game left him.
  struct Settlement {
    int count = 0;
    std::int64_t balance = 0;
  };
  const Settlement& lastSettlementClient() const { return lastSettlement_; }
  // Client: rebinds the seat widget (the table view's re-layout calls it).
  void ResetGUI();

  const net::RemoteCallTable& remoteCalls() const override;

 protected:
  void Awake() override;
  void Update() override;
  void OnDestroy() override;
  void OnStartClient() override;
  void OnStopClient() override;
  void OnStopLocalPlayer() override;

  void TablePositionHook(std::int16_t oldValue, std::int16_t newValue) override;
  void IsInReserveHook(bool oldValue, bool newValue) override;
  void IsInTableHook(bool oldValue, bool newValue) override;
  void IsApprovedHook(bool oldValue, bool newValue) override;
  void IsTurnTimeHook(bool oldValue, bool newValue) override;
  void HasLeftSessionHook(bool oldValue, bool newValue) override;
  void IsFullyDisconnectedHook(bool oldValue, bool newValue) override;
  void BalanceHook(int oldValue, int newValue) override;
  void IsAllowedToParticipateHook(bool oldValue, bool newValue) override;

  void IsDealerHook(bool oldValue, bool newValue);
  void IsFallenHook(bool oldValue, bool newValue);
  void IsAllInHook(bool oldValue, bool newValue);
  void CurrentBetHook(int oldValue, int newValue);
  void AnteBetHook(int oldValue, int newValue);
  void ViewedCardsHook(bool oldValue, bool newValue);
  void IsPlayingDarkHook(bool oldValue, bool newValue);

 private:
  // Server handlers.
  void OnApproveJoinCmd(int balance);
  void OnRaiseCmd(int amount);
  void OnMatchCmd();
  void OnAllInCmd();
  void OnDarkCheckCmd();
  void OnFallCmd();
  void OnViewCardsCmd();
  void OnRefuseSwaraJoinCmd();
  void OnAcceptSwaraJoinCmd(int addBalanceAmount);
  void OnRequestReApproveCmd();
  // The table to hand a move to: only while the game runs and he is its current player.
  PokerTableController* MoveTable() const;

  Settlement lastSettlement_;

  // Client handlers.
  void OnActionTakenRpc(PokerAction action);
  void OnGameFinishedRpc(int totalBank, int finalBet, int remainderAmount, int preWinBalance, int win, CardsEnum card1, CardsEnum card2,
                         CardsEnum card3, std::uint16_t handValue, bool hasWinners);

  // Client start-up and the seat widget.
  void SetTableController();
  void CompleteInit();
  void SetupGUI();
  void EnsureGUI();
  void ReleaseGUI();
  bool IsReady() const { return tableControllerClientSet && syncVarsInitialized; }
  bool IsLocal() const { return isLocalPlayer(); }
  // The table view taken at creation, while it is still the client's view.
  PokerTableView* View() const;
  bool TableIsPlaying() const;
  // Seated and shown as present: neither fully disconnected nor gone.
  bool IsPresent() const { return !isFullyDisconnected && !hasLeftSession; }

  bool tableControllerClientSet = false;
  engine::Ref<PokerTableController> tableControllerClient;
  bool syncVarsInitialized = false;
  PokerTableView* tableGUI = nullptr;
  engine::EventToken clientInstanceSubscription = 0;
};
