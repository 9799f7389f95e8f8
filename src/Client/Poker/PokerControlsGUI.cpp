/*
 * Decides which controls the local player sees and turns his taps into commands. UpdateGUI goes
 * from the broadest state to the narrowest (not seated, not approved, off game, on turn, swara
 * offer, waiting) and returns at the first that applies, so each branch must itself switch off
 * what an earlier frame left on. The move and swara handlers test their conditions again at the
 * tap, since the state may have changed after the button was drawn. Show and the table's arrival
 * may come in either order; the second of them activates the panel.
 */
#include "Client/Poker/PokerControlsGUI.h"

#include "Client/Poker/PokerApproveGUI.h"
#include "Client/Poker/PokerJoinSwaraGUI.h"
#include "Client/Poker/PokerRaiseGUI.h"
#include "Client/Poker/PokerTableGUI.h"
#include "Networking/Poker/PokerBuyInLimits.h"
#include "Networking/Poker/PokerTableController.h"
#include "Networking/Poker/PokerTablePlayer.h"
#include "Networking/Poker/PokerTablePlayerData.h"

namespace {

void SetShown(const engine::Ref<engine::GameObject>& object, bool shown) {
  if (object && object->activeSelf() != shown) object->SetActive(shown);
}

// The search resumes after the inserted text, so a replacement that contains the pattern is not
// expanded again. `what` must not be empty. "Join for {0}" with 50 becomes "Join for 50".
std::string ReplaceAll(std::string text, const std::string& what, const std::string& with) {
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) text.replace(at, what.size(), with);
  return text;
}

}  // namespace

void PokerControlsGUI::Awake() {
  // If player and table are both known before Awake runs, the panel stays as Show left it.
  if (!player_ || !table_.known()) gameObject().SetActive(false);
}

void PokerControlsGUI::FetchTableController() {
  table_.Fetch([this] { SetTableController(); });
}

void PokerControlsGUI::SetTableController() {
  if (!player_) return;
  UpdateGUI();
  gameObject().SetActive(true);
}

void PokerControlsGUI::Show(PokerTablePlayer& player) {
  player_ = &player;
  // The player is kept even so; SetTableController shows the panel once the table arrives.
  if (!table_.known()) return;
  gameObject().SetActive(true);
  UpdateGUI();
}

void PokerControlsGUI::Hide() { gameObject().SetActive(false); }

// A non-null result also means that table_.table() is non-null. UpdateGUI, CanAddBalance and the
// swara handlers rely on this when they use the table after testing only the player.
PokerTablePlayer* PokerControlsGUI::Player() const { return table_.known() && table_.table() != nullptr ? player_.get() : nullptr; }

void PokerControlsGUI::UpdateGUI() {
  // Nothing is read of a player or a table that is gone.
  PokerTablePlayer* p = Player();
  const PokerTableController* table = table_.table();
  if (p == nullptr) return;
  // A player who has left the session is treated like one without a seat, even if isInTable is
  // still set.
  if (!p->isInTable || p->hasLeftSession) {
    SetShown(inTableControls, false);
    SetShown(notInTableControls, p->isAllowedToParticipate);
    return;
  }
  // Seated but still waiting for approval, or not allowed to take part: neither group of controls
  // applies.
  if (!p->isApproved || !p->isAllowedToParticipate) {
    SetShown(inTableControls, false);
    SetShown(notInTableControls, false);
    return;
  }
  SetShown(inTableControls, true);
  SetShown(notInTableControls, false);
  if (p->isOffGame) {
    SetShown(inGameUI, false);
    SetShown(offGameUI, true);
    return;
  }
  SetShown(offGameUI, false);
  SetShown(inGameUI, true);
  if (p->isTurnTime) {
    SetShown(turnUI, true);
    SetShown(addBalanceButton, false);
    SetShown(swaraJoinUI, false);
    const PokerTableGUI* view = PokerTableGUI::Instance();
    // A dealer whose turn comes before the cards are given, with no deal animation playing, is
    // offered no moves. The same goes for a player whose data is absent; turnUI stays on with its
    // buttons hidden.
    const bool beforeDeal = p->isDealer && !table->CardsAreGiven() && !(view != nullptr && view->PlayingGiveAnimation());
    const PokerMoves moves = beforeDeal || !p->data ? PokerMoves::None : p->data->availableMoves.value();
    SetShown(fallButton, Can(moves, PokerMoves::Fall));
    SetShown(matchButton, Can(moves, PokerMoves::Match));
    SetShown(raiseButton, Can(moves, PokerMoves::Raise));
    SetShown(allInButton, Can(moves, PokerMoves::AllIn));
    SetShown(darkCheckButton, Can(moves, PokerMoves::DarkCheck));
    SetShown(viewCardsButton, Can(moves, PokerMoves::ViewCards));
    return;
  }
  SetShown(turnUI, false);
  // Reached only when it is not his turn, so a swara offer never competes with the move buttons.
  if (p->CanJoinSwaraClient()) {
    SetShown(swaraJoinUI, true);
    if (swaraJoinText) swaraJoinText->SetText(ReplaceAll(swaraJoinTextPattern, "{0}", std::to_string(table->SwaraJoinCost())));
    SetShown(addBalanceButton, false);
    return;
  }
  SetShown(swaraJoinUI, false);
  SetShown(addBalanceButton, CanAddBalance());
}

bool PokerControlsGUI::CanAddBalance() const {
  const PokerTablePlayer* p = Player();
  const PokerTableController* table = table_.table();
  if (p == nullptr || p->isTurnTime) return false;
  // Between games balance can be added only while a swara is pending. During a game it takes dealt
  // cards or a player who is not playing.
  if (!table->IsPlaying()) return table->SwaraIndex() > 1;
  return table->CardsAreGiven() || !p->isPlaying;
}

bool PokerControlsGUI::CanSendMoveClick(PokerMoves move) const {
  const PokerTablePlayer* p = Player();
  return p != nullptr && p->isTurnTime && p->data && Can(p->data->availableMoves, move);
}

void PokerControlsGUI::FallClicked() {
  if (CanSendMoveClick(PokerMoves::Fall)) Player()->FallCmd();
}

void PokerControlsGUI::MatchClicked() {
  if (CanSendMoveClick(PokerMoves::Match)) Player()->MatchCmd();
}

void PokerControlsGUI::RaiseClicked() {
  const PokerTableGUI* view = PokerTableGUI::Instance();
  // No command goes out here; the tap only opens the raise window.
  if (CanSendMoveClick(PokerMoves::Raise) && view != nullptr && view->raiseGUI) view->raiseGUI->ShowRaiseWindow(*Player());
}

void PokerControlsGUI::AllInClicked() {
  if (CanSendMoveClick(PokerMoves::AllIn)) Player()->AllInCmd();
}

void PokerControlsGUI::DarkCheckClicked() {
  if (CanSendMoveClick(PokerMoves::DarkCheck)) Player()->DarkCheckCmd();
}

void PokerControlsGUI::ViewCardsClicked() {
  if (CanSendMoveClick(PokerMoves::ViewCards)) Player()->ViewCardsCmd();
}

void PokerControlsGUI::RefuseSwaraJoinClicked() {
  PokerTablePlayer* p = Player();
  if (p != nullptr && p->CanJoinSwaraClient()) p->RefuseSwaraJoinCmd();
}

void PokerControlsGUI::AcceptSwaraJoinClicked() {
  PokerTablePlayer* p = Player();
  const PokerTableController* table = table_.table();
  if (p == nullptr || !p->CanJoinSwaraClient()) return;
  // With a join cost of 100, a balance of 60 opens the window to bring more, while 100 or above
  // joins at once and brings 0 from the account.
  if (p->balance < table->SwaraJoinCost()) {
    const PokerTableGUI* view = PokerTableGUI::Instance();
    if (view != nullptr && view->joinSwaraGUI) view->joinSwaraGUI->ShowJoinSwaraWindow(*p);
  } else {
    p->AcceptSwaraJoinCmd(0);
  }
}

void PokerControlsGUI::AddBalanceClicked() {
  PokerTablePlayer* p = Player();
  if (p == nullptr || !p->isInTable || !p->isApproved || !p->wasApproved || !CanAddBalance()) return;
  const PokerBuyInLimits limits = PokerApproveGUI::GetBalanceLimits(*p, *table_.table());
  // Tested before the request, so a player for whom no amount fits is told here and no re-approval
  // starts.
  if (limits.max < limits.min) {
    const PokerTableGUI* view = PokerTableGUI::Instance();
    if (view != nullptr && view->insufficientFundsToAddBalanceModal) view->insufficientFundsToAddBalanceModal->Show();
    return;
  }
  p->RequestReApproveCmd();
}

void PokerControlsGUI::LeaveTableButtonClicked() {
  if (leaveTableModal) leaveTableModal->Show();
}

void PokerControlsGUI::LeaveTableConfirmed() {
  // Reads player_ directly instead of through Player(), so leaving works even when the table is
  // absent.
  if (PokerTablePlayer* p = player_.get()) p->LeaveTableCmd();
  if (leaveTableModal) leaveTableModal->Hide();
}

void PokerControlsGUI::ReturnToGameClicked() {
  if (PokerTablePlayer* p = player_.get()) p->ReturnToGameCmd();
}
