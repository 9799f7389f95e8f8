/*
 * Carries one player's side of the swara table between his client and the server, and paints his
 * state on his seat. A command goes from a client sender to its server handler, which hands it to
 * PokerTableController, where the rules are applied. Results come back as synchronized fields,
 * whose hooks update the seat, and as two remote calls for a move taken and a finished game.
 * Painting starts only when both the client table and this object's first field values are there;
 * CompleteInit then replays what arrived earlier. Seats are reached through View and BoundSeat,
 * because the view can vanish and a seat can pass to another player.
 */
#include "Networking/Poker/PokerTablePlayer.h"

#include "Networking/Poker/PokerSeatView.h"
#include "Networking/Poker/PokerTableController.h"
#include "Networking/Poker/PokerTablePlayerData.h"
#include "Networking/Poker/PokerTableView.h"
#include "Networking/TableNetworkCalls.h"
#include "net/CallGuards.h"
#include "net/NetworkClock.h"

PokerTablePlayer::PokerTablePlayer() { SyncFields(isDealer, isFallen, isAllIn, currentBet, anteBet, viewedCards, isPlayingDark); }

// The subscribed callback holds a raw `this`, so it must not outlive the object. OnDestroy
// normally removes it and sets the id to 0; this covers an object deleted without OnDestroy.
PokerTablePlayer::~PokerTablePlayer() {
  if (clientInstanceSubscription != 0) TableController::OnClientInstanceSet::Remove(clientInstanceSubscription);
}

void PokerTablePlayer::Awake() {
  TablePlayer::Awake();
  // A data component set before Awake is kept; the lookup only fills a gap.
  if (!data) data = GetComponent<PokerTablePlayerData>();
  tableGUI = PokerTableView::Instance();
  clientInstanceSubscription = TableController::OnClientInstanceSet::Add([this] { SetTableController(); });
}

void PokerTablePlayer::OnDestroy() {
  if (clientInstanceSubscription != 0) TableController::OnClientInstanceSet::Remove(clientInstanceSubscription);
  // 0 means not subscribed, which keeps the destructor from removing the same id twice.
  clientInstanceSubscription = 0;
  // The table keeps what it still needs of a dealt player whose object goes away.
  if (pokerTableController) pokerTableController->OnPlayerDestroyed(*this);
  // The base teardown comes last, so that the table has been told of the player before TablePlayer
  // takes its own part down.
  TablePlayer::OnDestroy();
}

// Commands: client senders.

bool PokerTablePlayer::ApproveJoinCmd(int balance) const { return SendCommand(TableNetworkCalls::ApproveJoinCmd, balance); }
// The senders change nothing locally. RaiseCmd(50), for example, arrives at the server as
// OnRaiseCmd(50) and becomes RaiseServer(50) if MoveTable accepts the player; the client sees the
// outcome only through fields and remote calls.
bool PokerTablePlayer::RaiseCmd(int amount) const { return SendCommand(TableNetworkCalls::RaiseCmd, amount); }
bool PokerTablePlayer::MatchCmd() const { return SendCommand(TableNetworkCalls::MatchCmd); }
bool PokerTablePlayer::AllInCmd() const { return SendCommand(TableNetworkCalls::AllInCmd); }
bool PokerTablePlayer::DarkCheckCmd() const { return SendCommand(TableNetworkCalls::DarkCheckCmd); }
bool PokerTablePlayer::FallCmd() const { return SendCommand(TableNetworkCalls::FallCmd); }
bool PokerTablePlayer::ViewCardsCmd() const { return SendCommand(TableNetworkCalls::ViewCardsCmd); }
bool PokerTablePlayer::RefuseSwaraJoinCmd() const { return SendCommand(TableNetworkCalls::RefuseSwaraJoinCmd); }
bool PokerTablePlayer::AcceptSwaraJoinCmd(int addBalanceAmount) const {
  return SendCommand(TableNetworkCalls::AcceptSwaraJoinCmd, addBalanceAmount);
}
bool PokerTablePlayer::RequestReApproveCmd() const { return SendCommand(TableNetworkCalls::RequestReApproveCmd); }

bool PokerTablePlayer::ActionTakenRpc(PokerAction action) const { return SendRpc(TableNetworkCalls::ActionTakenRpc, action); }

// The first five arguments are all int, so two of them swapped would still compile. Their order
// must stay the same here, in the SendRpc call and in OnGameFinishedRpc.
bool PokerTablePlayer::GameFinishedRpc(int totalBank, int finalBet, int remainderAmount, int preWinBalance, int win, CardsEnum card1,
                                       CardsEnum card2, CardsEnum card3, std::uint16_t handValue, bool hasWinners) const {
  return SendRpc(TableNetworkCalls::GameFinishedRpc, totalBank, finalBet, remainderAmount, preWinBalance, win, card1, card2, card3, handValue,
                 hasWinners);
}

const net::RemoteCallTable& PokerTablePlayer::remoteCalls() const {
  using Table = net::RemoteCallTable;
  // Built once, at the first call, and shared by all players; it extends the base class's table. A
  // new command or remote call needs its sender, its handler and an entry here.
  static const Table table(TablePlayer::remoteCalls(), {
                                                           Table::Bind<&PokerTablePlayer::OnApproveJoinCmd>(TableNetworkCalls::ApproveJoinCmd),
                                                           Table::Bind<&PokerTablePlayer::OnRaiseCmd>(TableNetworkCalls::RaiseCmd),
                                                           Table::Bind<&PokerTablePlayer::OnMatchCmd>(TableNetworkCalls::MatchCmd),
                                                           Table::Bind<&PokerTablePlayer::OnAllInCmd>(TableNetworkCalls::AllInCmd),
                                                           Table::Bind<&PokerTablePlayer::OnDarkCheckCmd>(TableNetworkCalls::DarkCheckCmd),
                                                           Table::Bind<&PokerTablePlayer::OnFallCmd>(TableNetworkCalls::FallCmd),
                                                           Table::Bind<&PokerTablePlayer::OnViewCardsCmd>(TableNetworkCalls::ViewCardsCmd),
                                                           Table::Bind<&PokerTablePlayer::OnRefuseSwaraJoinCmd>(
                                                               TableNetworkCalls::RefuseSwaraJoinCmd),
                                                           Table::Bind<&PokerTablePlayer::OnAcceptSwaraJoinCmd>(
                                                               TableNetworkCalls::AcceptSwaraJoinCmd),
                                                           Table::Bind<&PokerTablePlayer::OnRequestReApproveCmd>(
                                                               TableNetworkCalls::RequestReApproveCmd),
                                                           Table::Bind<&PokerTablePlayer::OnActionTakenRpc>(TableNetworkCalls::ActionTakenRpc),
                                                           Table::Bind<&PokerTablePlayer::OnGameFinishedRpc>(TableNetworkCalls::GameFinishedRpc),
                                                       });
  return table;
}

// Commands: server handlers. The networking package lets only the owner's commands through.

void PokerTablePlayer::OnApproveJoinCmd(int balance) {
  // The balance is passed on as received; ApproveJoinServer holds it against the buy-in limits.
  if (pokerTableController) pokerTableController->ApproveJoinServer(*this, balance);
}

// The gate of the six move handlers: the table if this player may move now, otherwise null. A
// command that arrives after his turn has ended gets null and is dropped without an answer.
PokerTableController* PokerTablePlayer::MoveTable() const {
  PokerTableController* table = pokerTableController.get();
  return isTurnTime && table != nullptr && table->AcceptsMoveFrom(*this) ? table : nullptr;
}

void PokerTablePlayer::OnRaiseCmd(int amount) {
  // MoveTable settles only whether he may move at all; whether a raise is among his allowed moves
  // is left to RaiseServer.
  if (PokerTableController* table = MoveTable()) table->RaiseServer(amount);
}

void PokerTablePlayer::OnMatchCmd() {
  if (PokerTableController* table = MoveTable()) table->MatchServer();
}

void PokerTablePlayer::OnAllInCmd() {
  if (PokerTableController* table = MoveTable()) table->AllInServer();
}

void PokerTablePlayer::OnDarkCheckCmd() {
  if (PokerTableController* table = MoveTable()) table->DarkCheckServer();
}

void PokerTablePlayer::OnFallCmd() {
  if (PokerTableController* table = MoveTable()) table->FallServer();
}

void PokerTablePlayer::OnViewCardsCmd() {
  if (PokerTableController* table = MoveTable()) table->ViewCardsServer();
}

void PokerTablePlayer::OnRefuseSwaraJoinCmd() {
  // A refusal counts only between games. It touches just the player's own data and does not go
  // through the controller, unlike an acceptance, which moves chips.
  if (tableController && !tableController->IsPlaying() && data) data->playedSwaraIndex = 0;
}

void PokerTablePlayer::OnAcceptSwaraJoinCmd(int addBalanceAmount) {
  // No MoveTable here or in the re-approval request below: neither is a move of a turn, so the
  // controller applies its own conditions.
  if (pokerTableController) pokerTableController->AcceptSwaraJoinServer(*this, addBalanceAmount);
}

void PokerTablePlayer::OnRequestReApproveCmd() {
  if (pokerTableController) pokerTableController->RequestReApproveServer(*this);
}

// Remote calls: client handlers. They do not wait for the object's client start-up.

void PokerTablePlayer::OnActionTakenRpc(PokerAction action) {
  if (!isClient()) {
    net::CallGuards::RpcCalledOnServer(TableNetworkCalls::ActionTakenRpc.signature.name());
    return;
  }
  if (PokerSeatView* seat = BoundSeat()) seat->ShowMessage(action);
}

void PokerTablePlayer::OnGameFinishedRpc(int totalBank, int finalBet, int remainderAmount, int preWinBalance, int win, CardsEnum card1,
                                         CardsEnum card2, CardsEnum card3, std::uint16_t handValue, bool hasWinners) {
  if (!isClient()) {
    net::CallGuards::RpcCalledOnServer(TableNetworkCalls::GameFinishedRpc.signature.name());
    return;
  }
  // Recorded before the seat is looked up, so a settlement counts even when no seat is bound. The
  // count also tells apart two settlements that end with the same balance.
  ++lastSettlement_.count;
  // Widened before adding, since the sum of three ints may not fit in an int. With 500 before the
  // win, a remainder of 20 and a win of 300, the balance is 820.
  lastSettlement_.balance = std::int64_t{preWinBalance} + remainderAmount + win;
  PokerSeatView* seat = BoundSeat();
  if (seat == nullptr) return;
  seat->ShowWinAnimation(totalBank, finalBet, remainderAmount, preWinBalance, win, hasWinners);
  seat->ShowCardsValues(card1, card2, card3, handValue);
}

// Client start-up.

void PokerTablePlayer::SetTableController() {
  // Start-up has two halves, this one and OnStartClient, which may come in either order; the later
  // one calls CompleteInit. The flag records that the notice came, not that the pointer is set, so
  // users of the pointer still test it for null.
  tableControllerClient = PokerTableController::ClientInstance();
  tableControllerClientSet = true;
  if (syncVarsInitialized) CompleteInit();
}

void PokerTablePlayer::OnStartClient() {
  syncVarsInitialized = true;
  if (tableControllerClientSet) CompleteInit();
}

void PokerTablePlayer::CompleteInit() {
  // Binds the seat first, because the hooks below paint only on a bound seat.
  if (isInTable) EnsureGUI();
  // The state that arrived before the object was ready, as changes from the defaults.
  if (tablePosition != 0) TablePositionHook(0, tablePosition);
  if (isInReserve) IsInReserveHook(false, true);
  if (isInTable) IsInTableHook(false, true);
  // Only an approved player needs the hook. For one who is not, SetupGUI has already decided
  // whether to open the approval window.
  if (isApproved) IsApprovedHook(false, true);
  if (isTurnTime) IsTurnTimeHook(false, true);
  if (isOffGame) IsOffGameHook(false, true);
  if (hasLeftSession) HasLeftSessionHook(false, true);
  if (isFullyDisconnected) IsFullyDisconnectedHook(false, true);
  if (balance != 0) BalanceHook(0, balance);
  if (isAllowedToParticipate) IsAllowedToParticipateHook(false, true);
  if (isDealer) IsDealerHook(false, true);
  if (isFallen) IsFallenHook(false, true);
  if (isAllIn) IsAllInHook(false, true);
  if (currentBet != 0) CurrentBetHook(0, currentBet);
  if (anteBet != 0) AnteBetHook(0, anteBet);
  if (viewedCards) ViewedCardsHook(false, true);
  if (IsLocal()) {
    // The controls and the status line exist once per client, so only the local player's object
    // sets them up.
    if (PokerTableView* view = View()) {
      view->ShowControls(*this);
      view->ShowStatusLine();
      view->UpdateReserveButtons();
    }
  }
}

void PokerTablePlayer::OnStopClient() { ReleaseGUI(); }

void PokerTablePlayer::OnStopLocalPlayer() {
  // Closes the modal that IsAllowedToParticipateHook may have opened, as its player is going away.
  if (PokerTableView* view = View()) view->HideDisallowedDisconnectModal();
}

void PokerTablePlayer::Update() {
  PokerTableView* view = View();
  const PokerTableController* table = tableControllerClient.get();
  // Each client has many player objects but one countdown, so only the local player's drives it.
  if (view == nullptr || table == nullptr || !tableControllerClientSet || !IsLocal()) return;
  if (isTurnTime) {
    // Despite its name, timeSinceTurnStarted is used as the clock time at which the turn began.
    // With a turn of 20 seconds begun at 100.0 and the clock at 107.5, 12.5 seconds remain. Past
    // the end the value goes negative and is passed on so.
    const double remaining = table->TurnTime() - (net::NetworkClock::time() - timeSinceTurnStarted);
    view->UpdateCountdown(static_cast<float>(remaining));
  } else if (!isOffGame) {
    // Not reached for an off-game player: his countdown is neither updated nor stopped here.
    view->StopCountdown();
  }
}

bool PokerTablePlayer::CanJoinSwaraClient() const {
  const PokerTableController* table = tableControllerClient.get();
  return tableControllerClientSet && table != nullptr && table->CanPlayerJoinSwara(*this);
}

bool PokerTablePlayer::TableIsPlaying() const {
  // With no table the answer is false, so SetupGUI and HasLeftSessionHook treat that case like a
  // table between games.
  const PokerTableController* table = tableControllerClient.get();
  return table != nullptr && table->IsPlaying();
}

// The stored pointer is only compared, not followed, so it may be stale. Callers must expect null.
PokerTableView* PokerTablePlayer::View() const {
  // A view that has gone away is no longer the Instance.
  return tableGUI != nullptr && tableGUI == PokerTableView::Instance() ? tableGUI : nullptr;
}

PokerSeatView* PokerTablePlayer::BoundSeat() const {
  // A seat handed to another player, or destroyed with the table's seats, is not painted.
  const PokerTableView* view = View();
  // The view is asked about the seat before anyone uses `gui`, which may point to a seat that is
  // gone. A non-null result also means that View() is not null.
  return view != nullptr && gui != nullptr && view->IsSeatOf(gui, *this) ? gui : nullptr;
}

// Seat widget.

void PokerTablePlayer::SetupGUI() {
  PokerTableView* view = View();
  gui = view != nullptr ? view->GetGUI(*this) : nullptr;
  // Opens the approval window for the local player if he is unapproved and either in reserve or at
  // a table with no game running. `view` needs no test of its own, since `gui` can be set only
  // when it exists.
  if (gui != nullptr && IsLocal() && syncVarsInitialized && !isApproved && (isInReserve || !TableIsPlaying())) view->ShowApproveWindow(*this);
}

void PokerTablePlayer::EnsureGUI() {
  // He may be about to get a different seat, so the old one is cleared first, or it would go on
  // showing him. BoundSeat keeps this from wiping a seat that now belongs to someone else.
  if (PokerSeatView* seat = BoundSeat()) seat->Clear(*this);
  SetupGUI();
}

void PokerTablePlayer::ReleaseGUI() {
  if (PokerTableView* view = View()) view->ReleaseGUI(*this);
  // Forgotten even when there is no view left to release it.
  gui = nullptr;
}

void PokerTablePlayer::ResetGUI() {
  // A seat taken over by another player in the same re-layout still counts as bound here.
  if (View() == nullptr || gui == nullptr || !tableControllerClientSet) return;
  ReleaseGUI();
  SetupGUI();
}

// Change hooks: nothing until the object is ready; CompleteInit paints what came before.

void PokerTablePlayer::TablePositionHook(std::int16_t, std::int16_t) {
  // A position that changes while he is not in the table paints nothing; IsInTableHook binds the
  // seat when he enters.
  if (IsReady() && isInTable) EnsureGUI();
}

void PokerTablePlayer::IsInReserveHook(bool, bool) {
  PokerSeatView* seat = BoundSeat();
  if (!IsReady() || seat == nullptr) return;
  seat->UpdateIsReservedState(isInReserve);
  // View() needs no null test, because a bound seat implies it. This makes up for the update that
  // IsInTableHook leaves out while he is in reserve.
  if (IsLocal() && isInTable && !isInReserve) View()->UpdatePositions(tablePosition);
}

void PokerTablePlayer::IsInTableHook(bool, bool) {
  if (!IsReady()) return;
  PokerTableView* view = View();
  if (IsLocal() && view != nullptr) {
    view->UpdateReserveButtons();
    // The layout follows the local player's position and falls back to 0 when he leaves the table.
    // It is updated before EnsureGUI binds his seat.
    if (!isInReserve) view->UpdatePositions(isInTable ? tablePosition.value() : 0);
  }
  if (isInTable) {
    EnsureGUI();
    return;
  }
  ReleaseGUI();
  if (IsLocal() && view != nullptr) view->HideApproveWindow();
}

void PokerTablePlayer::IsApprovedHook(bool, bool) {
  PokerTableView* view = View();
  if (!IsReady() || !IsLocal() || !isInTable || view == nullptr) return;
  if (isApproved) {
    view->HideApproveWindow();
  } else {
    view->ShowApproveWindow(*this);
  }
}

void PokerTablePlayer::IsTurnTimeHook(bool, bool) {
  if (!IsReady()) return;
  if (!isTurnTime) {
    // A raise is accepted only during the turn, so the window closes with it.
    if (PokerTableView* view = View()) view->HideRaiseWindow();
  }
  if (PokerSeatView* seat = BoundSeat()) seat->SetActiveBackground(isTurnTime);
}

void PokerTablePlayer::HasLeftSessionHook(bool, bool) {
  if (!IsReady()) return;
  // The player is back but unapproved, with no game running: binding the seat again clears the
  // disconnected look and lets SetupGUI offer the approval window.
  if (!hasLeftSession && !isApproved && isInTable && !TableIsPlaying()) EnsureGUI();
  if (hasLeftSession && isInTable) {
    if (PokerSeatView* seat = BoundSeat()) seat->SetAsDisconnected();
  }
}

void PokerTablePlayer::IsFullyDisconnectedHook(bool, bool) {
  if (!IsReady() || !isInTable) return;
  if (PokerSeatView* seat = BoundSeat()) seat->SetAsDisconnected();
}

void PokerTablePlayer::BalanceHook(int, int) {
  if (!IsReady() || !isInTable) return;
  if (PokerSeatView* seat = BoundSeat()) seat->SetBalance(balance);
}

void PokerTablePlayer::IsAllowedToParticipateHook(bool, bool) {
  PokerTableView* view = View();
  if (!IsReady() || !IsLocal() || view == nullptr) return;
  view->UpdateReserveButtons();
  if (!isAllowedToParticipate) view->ShowDisallowedDisconnectModal();
}

void PokerTablePlayer::IsDealerHook(bool, bool) {
  if (!IsReady() || !isInTable) return;
  if (PokerSeatView* seat = BoundSeat()) seat->SetDealer(isDealer);
}

void PokerTablePlayer::IsFallenHook(bool, bool) {
  PokerSeatView* seat = BoundSeat();
  // Only the change to fallen shows a message; the reset for a new game paints nothing.
  if (IsReady() && seat != nullptr && IsPresent() && isFallen) seat->ShowFallenMessage();
}

void PokerTablePlayer::IsAllInHook(bool, bool) {
  PokerSeatView* seat = BoundSeat();
  // Having fallen outranks all-in, whichever field changed last.
  if (IsReady() && seat != nullptr && IsPresent() && !isFallen && isAllIn) seat->ShowIsAllInMessage();
}

void PokerTablePlayer::CurrentBetHook(int, int) {
  if (!IsReady() || !isInTable) return;
  if (PokerSeatView* seat = BoundSeat()) seat->ShowBet();
}

void PokerTablePlayer::AnteBetHook(int, int) {
  const PokerTableController* table = tableControllerClient.get();
  // The animation belongs to the time before the deal. A client that joins after it, with an ante
  // of 10, reaches this through CompleteInit and returns here. An ante going back to 0 is skipped
  // too.
  if (!IsReady() || !isInTable || anteBet < 1 || (table != nullptr && table->CardsAreGiven())) return;
  if (PokerSeatView* seat = BoundSeat()) seat->ShowBetAnimation(anteBet);
}

void PokerTablePlayer::ViewedCardsHook(bool, bool) {
  PokerSeatView* seat = BoundSeat();
  if (IsReady() && seat != nullptr && IsPresent() && viewedCards) seat->ShowCardsAsViewed();
}

void PokerTablePlayer::IsPlayingDarkHook(bool, bool) {
  PokerSeatView* seat = BoundSeat();
  if (IsReady() && seat != nullptr) seat->UpdateDarkBadge();
}
