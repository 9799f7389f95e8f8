/*
 * Builds the seat views once the client's table is known and keeps two lists: the seat views by
 * screen seat, and the player objects that asked for one. A player gets his seat through GetGUI,
 * which binds him to it, and gives it back through ReleaseGUI. The deal and the reveal match the
 * lists by bound player. Many changes wait a frame in a routine, so those routines look at the
 * lists again after the wait. Until Init has succeeded, the match, deal and bank calls do nothing.
 * The running match start routine also holds back both bank chips.
 */
#include "Client/Poker/PokerTableGUI.h"

#include <algorithm>
#include <string>

#include "Client/Poker/PokerApproveGUI.h"
#include "Client/Poker/PokerControlsGUI.h"
#include "Client/Poker/PokerGeneralGUI.h"
#include "Client/Poker/PokerJoinSwaraGUI.h"
#include "Client/Poker/PokerPlayerGUI.h"
#include "Client/Poker/PokerRaiseGUI.h"
#include "Client/Poker/PokerSeatMapping.h"
#include "Client/Poker/PokerSoundsManager.h"
#include "Core/StaticLinkingFields.h"
#include "Networking/Poker/PokerTableController.h"
#include "Networking/Poker/PokerTablePlayer.h"
#include "engine/Log.h"
#include "net/NetworkClient.h"
#include "net/NetworkClock.h"
#include "tween/Sequence.h"
#include "tween/Tweens.h"

namespace {

// Ignores a missing object and leaves one alone that is already in the wanted state, so SetActive
// is called only on a real change.
void SetShown(const engine::Ref<engine::GameObject>& object, bool shown) {
  if (object && object->activeSelf() != shown) object->SetActive(shown);
}

bool IsPresent(const PokerTablePlayer& player) { return !player.isFullyDisconnected && !player.hasLeftSession; }

}  // namespace

// The view registers itself first. The windows and controls then look for the table on their own,
// and Init runs from the callback once this view's own link has found it.
void PokerTableGUI::Awake() {
  SetInstance(this);
  SetShown(deckVisual, false);
  SetShown(cardVisual, false);
  if (approveGUI) approveGUI->FetchTableController();
  if (joinSwaraGUI) joinSwaraGUI->FetchTableController();
  if (raiseGUI) raiseGUI->FetchTableController();
  if (controlsGUI) controlsGUI->FetchTableController();
  table_.Fetch([this] { Init(); });
}

// The deal's tweens were started with this object as their target, so killing by target stops them
// before the table link is released. The instance is cleared only if it is still this view, so a
// newer view that has registered in the meantime stays registered.
void PokerTableGUI::OnDestroy() {
  tween::Tweens::Kill(tween::Target(static_cast<const engine::Object&>(*this)), false);
  table_.Release();
  // A view that is gone is nobody's view any more, also before its memory is freed.
  if (PokerTableView::Instance() == this) SetInstance(nullptr);
}

// Seats and layout.

void PokerTableGUI::Init() {
  // Does nothing once it has succeeded, or while there is no table. Everything that can be refused
  // from the table's data is checked before the first seat is made.
  if (isInitialized_) return;
  const PokerTableController* table = table_.table();
  if (table == nullptr) return;
  const TableGameMode mode = table->GameMode();
  SetShown(tableVisualPoker36, mode == TableGameMode::Poker36);
  SetShown(tableVisualPoker21, mode == TableGameMode::Poker21);
  const std::vector<PlayerPosition>* positions = mode == TableGameMode::Poker21   ? &playerPositionsPoker21
                                                 : mode == TableGameMode::Poker36 ? &playerPositionsPoker36
                                                                                  : nullptr;
  if (positions == nullptr) {
    FailInit("Unsupported game mode " + std::string(GetName(mode)) + " for PokerTableGUI");
    return;
  }
  const int seats = table->MaxPlayers();
  if (seats <= 0) {
    FailInit("Invalid number of seats for this table: " + std::to_string(seats) + ", Game mode: " + std::string(GetName(mode)));
    return;
  }
  // An anchor counts only when it has both of its objects: the seat view is created under one and
  // the bet chip under the other.
  const auto usable = static_cast<int>(std::count_if(positions->begin(), positions->end(), [](const PlayerPosition& anchor) {
    return anchor.playerPosition && anchor.itemsPosition;
  }));
  if (usable < seats || static_cast<int>(positions->size()) < seats) {
    FailInit("Not enough player positions for this table. Required: " + std::to_string(seats) +
             ", Available: " + std::to_string(std::min<int>(usable, static_cast<int>(positions->size()))) + ", Game mode: " + std::string(GetName(mode)));
    return;
  }
  players_.clear();
  // Runs before the loop, because the seats are created under the anchors it places.
  if (arrangeSeats) arrangeSeats(mode, seats);
  for (int i = 0; i < seats; ++i) {
    const PlayerPosition& anchor = (*positions)[static_cast<std::size_t>(i)];
    engine::GameObject& seatObject = engine::Instantiate(playerTemplate, anchor.playerPosition.get());
    seatObject.SetAsFirstSibling();
    PokerPlayerGUI* seat = seatObject.GetComponent<PokerPlayerGUI>();
    if (seat == nullptr) {
      // This seat is not in players_ yet, so FailInit would not reach it and it has to be
      // destroyed here.
      engine::Destroy(seatObject);
      FailInit("The seat template of PokerTableGUI makes no PokerPlayerGUI");
      return;
    }
    seat->itemsPosition = anchor.itemsPosition;
    seat->relativePosition = i;
    // The chip hangs under the items anchor and not under the seat, so destroying the seat does
    // not take the chip with it.
    engine::GameObject& chip = engine::Instantiate(chipTemplate, anchor.itemsPosition.get());
    seat->chipGUI = chip.GetComponent<PokerChipGUI>();
    players_.emplace_back(seat);
  }
  isInitialized_ = true;
}

// Leaves isInitialized_ false, so the rest of the view stays idle until the disconnect.
void PokerTableGUI::FailInit(const std::string& error) {
  engine::Log::Error(error);
  for (const engine::Ref<PokerPlayerGUI>& seat : players_) {
    if (seat) engine::Destroy(seat->gameObject());
  }
  players_.clear();
  // The popup of the offline scene tells the user why he is back there.
  StaticLinkingFields::disconnectReason = DisconnectReason::InternalError;
  // Not inside the spawn that announced the table: the client stops at the next frame.
  StartRoutine([]() -> engine::Routine {
    co_await engine::NextFrame{};
    if (net::NetworkClient* client = net::NetworkClient::Active()) client->Disconnect();
  });
}

// Each chip goes before its seat, since the seat holds the only reference to it here. Resetting
// isInitialized_ lets a later Init build the seats anew.
void PokerTableGUI::OnStopClient() {
  for (const engine::Ref<PokerPlayerGUI>& seat : players_) {
    if (!seat) continue;
    if (seat->chipGUI) engine::Destroy(seat->chipGUI->gameObject());
    engine::Destroy(seat->gameObject());
  }
  players_.clear();
  tablePlayers_.clear();
  isInitialized_ = false;
}

PokerPlayerGUI* PokerTableGUI::Seat(int relativePosition) const {
  if (relativePosition < 0 || relativePosition >= SeatCount()) return nullptr;
  return players_[static_cast<std::size_t>(relativePosition)].get();
}

// The pointers are plain and own nothing: use the result at once and do not keep it across frames.
std::vector<PokerTablePlayer*> PokerTableGUI::TablePlayers() const {
  std::vector<PokerTablePlayer*> live;
  for (const engine::Ref<PokerTablePlayer>& player : tablePlayers_) {
    if (player) live.push_back(player.get());
  }
  return live;
}

// With no seats or a position out of range the mapping has no value. The -1 given instead is
// turned into nullptr by Seat, so callers can pass the result straight on.
int PokerTableGUI::GetRelativePosition(int position) const {
  return PokerSeatMapping::Relative(position, localPlayerPosition_, SeatCount()).value_or(-1);
}

int PokerTableGUI::GetAbsolutePosition(int position) const {
  return PokerSeatMapping::Absolute(position, localPlayerPosition_, SeatCount()).value_or(-1);
}

// The seat is looked up before the player is listed, so a player without a valid screen seat never
// enters tablePlayers_. The search keeps a player who asks again from being listed twice.
PokerSeatView* PokerTableGUI::GetGUI(PokerTablePlayer& player) {
  if (!isInitialized_) return nullptr;
  PokerPlayerGUI* seat = Seat(GetRelativePosition(player.tablePosition));
  if (seat == nullptr) return nullptr;
  if (std::find(tablePlayers_.begin(), tablePlayers_.end(), &player) == tablePlayers_.end()) tablePlayers_.emplace_back(&player);
  seat->SetPlayer(player);
  return seat;
}

// Asks every seat and not just the one his position maps to, because the layout may have changed
// since he was bound. Entries whose player is gone are dropped along the way.
void PokerTableGUI::ReleaseGUI(PokerTablePlayer& player) {
  std::erase_if(tablePlayers_, [&](const engine::Ref<PokerTablePlayer>& listed) { return listed == &player || !listed; });
  for (const engine::Ref<PokerPlayerGUI>& seat : players_) {
    if (seat) seat->Clear(player);
  }
}

// The given pointer is only compared, never followed, so it may point to a seat that has been
// destroyed. The cast to PokerSeatView makes both sides addresses of the same base, as
// PokerPlayerGUI may have others.
bool PokerTableGUI::IsSeatOf(const PokerSeatView* seat, const PokerTablePlayer& player) const {
  for (const engine::Ref<PokerPlayerGUI>& live : players_) {
    if (live && static_cast<const PokerSeatView*>(live.get()) == seat) return live->BoundPlayer() == &player;
  }
  return false;
}

// The new position counts for the mapping at once, but the players move to their new seats only
// after the next frame. An unchanged position starts no reset.
void PokerTableGUI::UpdatePositions(int position) {
  if (position == localPlayerPosition_) return;
  localPlayerPosition_ = position;
  StartRoutine(ResetAllAfterFrame());
}

engine::Routine PokerTableGUI::ResetAllAfterFrame() {
  co_await engine::NextFrame{};
  // Each reset moves its player to the end of the list: walking a copy from the last visits
  // every player listed now exactly once.
  const std::vector<engine::Ref<PokerTablePlayer>> listed = tablePlayers_;
  for (auto it = listed.rbegin(); it != listed.rend(); ++it) {
    if (PokerTablePlayer* player = it->get()) player->ResetGUI();
  }
  co_return;
}

void PokerTableGUI::UpdateReserveButtons() {
  StartRoutine([this]() -> engine::Routine {
    co_await engine::NextFrame{};
    for (const engine::Ref<PokerPlayerGUI>& seat : players_) {
      if (seat) seat->UpdateFreeState();
    }
  });
}

// Must run before code that follows every entry without a check, such as the sort in GiveCards.
void PokerTableGUI::ForgetDeadPlayers() {
  std::erase_if(tablePlayers_, [](const engine::Ref<PokerTablePlayer>& player) { return !player; });
}

// Deal, banks and the match.

bool PokerTableGUI::TryGetDealer(PokerTablePlayer*& dealer, int& index) const {
  // The index holds only until tablePlayers_ is sorted or changed, which is why GiveCards sorts
  // first and asks afterwards.
  for (std::size_t i = 0; i < tablePlayers_.size(); ++i) {
    PokerTablePlayer* player = tablePlayers_[i].get();
    if (player != nullptr && player->isDealer) {
      dealer = player;
      index = static_cast<int>(i);
      return true;
    }
  }
  dealer = nullptr;
  index = -1;
  return false;
}

// Plays the deal as one tween sequence that ends at about endTime, or skips it when the time is
// too short. The cards do not depend on it: CardsAreGiven reveals them either way.
void PokerTableGUI::GiveCards(double endTime) {
  if (!isInitialized_) return;
  ForgetDeadPlayers();
  // Stable: a departed player and the new occupant of his seat keep their order.
  std::stable_sort(tablePlayers_.begin(), tablePlayers_.end(),
                   [](const engine::Ref<PokerTablePlayer>& a, const engine::Ref<PokerTablePlayer>& b) { return a->tablePosition < b->tablePosition; });
  const PokerTableController* table = table_.table();
  if (table == nullptr) return;
  const float perPlayer = table->DefaultAnimationTime();
  const auto playing = static_cast<int>(std::count_if(tablePlayers_.begin(), tablePlayers_.end(), [](const auto& p) { return p->isPlaying.value(); }));
  // Each playing player takes perPlayer seconds, three flights of a third each. At 0.6 seconds and
  // 5 players the deal needs 3 seconds, so with 2.5 seconds left it is skipped rather than cut
  // short.
  if (perPlayer * static_cast<float>(playing) > static_cast<float>(endTime - net::NetworkClock::time())) return;
  PokerTablePlayer* dealer = nullptr;
  int dealerIndex = -1;
  if (!TryGetDealer(dealer, dealerIndex)) {
    engine::Log::Error("Dealer not found. Can not execute animation");
    return;
  }
  // Seats are found by bound player and not by position, since a departed player and the new
  // occupant can share one. GetGUI would also bind the seat again as a side effect.
  PokerPlayerGUI* dealerSeat = nullptr;
  for (const engine::Ref<PokerPlayerGUI>& seat : players_) {
    if (seat && seat->BoundPlayer() == dealer) dealerSeat = seat.get();
  }
  if (!deckVisual || !cardVisual) return;
  playingGiveAnimation_ = true;
  // Without a seat for the dealer the deck is shown wherever it stood last.
  if (dealerSeat != nullptr && dealerSeat->itemsPosition) deckVisual->transform().SetPosition(dealerSeat->itemsPosition->transform().position());
  SetShown(deckVisual, true);
  // Runs parallel to tablePlayers_: a player without a seat adds an empty entry, so one index fits
  // both lists below.
  std::vector<engine::Ref<PokerPlayerGUI>> seats;
  for (const engine::Ref<PokerTablePlayer>& listed : tablePlayers_) {
    PokerPlayerGUI* found = nullptr;
    for (const engine::Ref<PokerPlayerGUI>& seat : players_) {
      if (seat && seat->BoundPlayer() == listed.get()) found = seat.get();
    }
    if (found != nullptr) found->HideAllCards();
    seats.emplace_back(found);
  }
  engine::RectTransform& card = cardVisual->transform();
  // Read after the deck has been moved, because every flight starts from this point.
  const engine::Vector2 deck = deckVisual->transform().position();
  card.SetPosition(deck);
  SetShown(cardVisual, true);

  auto sequence = std::make_unique<tween::Sequence>(tween::Target(static_cast<const engine::Object&>(*this)));
  const std::size_t count = tablePlayers_.size();
  engine::Ref<engine::GameObject> cardObject = cardVisual;
  engine::Ref<PokerSoundsManager> sounds = soundsManager;
  for (int slot = 0; slot < 3; ++slot) {
    for (std::size_t step = 0; step < count; ++step) {
      // Goes round the table from the dealer himself: with 4 listed players and the dealer at
      // index 2 the order is 2, 3, 0, 1. It does so three times, one card slot per round.
      const std::size_t index = (static_cast<std::size_t>(dealerIndex) + step) % count;
      if (!tablePlayers_[index]->isPlaying) continue;
      engine::Ref<PokerPlayerGUI> seat = seats[index];
      // The callbacks run later, while the sequence plays, so they hold references and copies
      // instead of this view's members. A seat destroyed during the deal is then simply skipped.
      sequence->AppendCallback([cardObject, sounds, deck] {
        if (cardObject) cardObject->transform().SetPosition(deck);
        if (sounds) sounds->PlayCardGiveSound();
      });
      // Without a seat the card flies from the deck to the deck, which keeps the player's share of
      // the time and so the length of the deal.
      const engine::Vector2 target = seat ? seat->GetCardRectPos(slot) : deck;
      auto flight = tween::Tweens::Move(card, target, perPlayer / 3.0);
      flight->SetEase(tween::Ease::OutCubic);
      sequence->Append(std::move(flight));
      sequence->AppendCallback([seat, slot] {
        if (seat) seat->ShowCard(slot);
      });
    }
  }
  engine::Ref<engine::GameObject> deckObject = deckVisual;
  sequence->OnComplete([cardObject, deckObject] {
    SetShown(cardObject, false);
    SetShown(deckObject, false);
  });
  giveAnimationSequence_ = tween::Tweens::Play(std::move(sequence));
}

// The only place that clears playingGiveAnimation_. The flag therefore stays set after the last
// card has landed, until the reveal or the match end.
void PokerTableGUI::StopGiveAnimation() {
  giveAnimationSequence_.Kill(true);
  giveAnimationSequence_.Reset();
  playingGiveAnimation_ = false;
}

void PokerTableGUI::CardsAreGiven() {
  if (isInitialized_) StartRoutine(RevealAfterFrames());
}

// Waits two frames, ends the deal if it is still running and sets each seat to its final state, so
// the result is the same whether the deal was finished, cut off or skipped. A seat whose player is
// no longer listed is left alone.
engine::Routine PokerTableGUI::RevealAfterFrames() {
  co_await engine::NextFrame{};
  co_await engine::NextFrame{};
  StopGiveAnimation();
  for (const engine::Ref<PokerPlayerGUI>& seat : players_) {
    PokerTablePlayer* player = seat ? seat->BoundPlayer() : nullptr;
    if (player == nullptr || std::find(tablePlayers_.begin(), tablePlayers_.end(), player) == tablePlayers_.end()) continue;
    if (player->isPlaying && IsPresent(*player)) {
      seat->ShowCards();
    } else {
      seat->HideAllCards();
    }
    // The dealer's background is switched off unless it is his turn.
    if (player->isDealer && !player->isTurnTime) seat->SetActiveBackground(false);
  }
  co_return;
}

// A second start replaces the first, so at most one delayed start is pending.
void PokerTableGUI::MatchStarted() {
  if (!isInitialized_) return;
  StopRoutine(startMatchRoutine_);
  startMatchRoutine_ = StartRoutine(StartMatchAfterDelay());
}

engine::Routine PokerTableGUI::StartMatchAfterDelay() {
  co_await engine::NextFrame{};
  const PokerTableController* table = table_.table();
  // If the cards are still being dealt, the bank change is put off by one animation time.
  if (table != nullptr && !table->CardsAreGiven()) co_await engine::WaitForSeconds{table->DefaultAnimationTime()};
  // Must come before UpdateTotalBank, which returns early while this handle is running. Left set,
  // it would keep the bank from being shown.
  startMatchRoutine_.Reset();
  if (swaraBankGUI) swaraBankGUI->Hide();
  UpdateTotalBank();
  co_return;
}

// A start that is still pending is cancelled first. Otherwise it would hold back UpdateSwaraBank
// below and later show the table bank of a finished match.
void PokerTableGUI::MatchEnded() {
  if (!isInitialized_) return;
  StopGiveAnimation();
  StopRoutine(startMatchRoutine_);
  startMatchRoutine_.Reset();
  if (tableBankGUI) tableBankGUI->Hide();
  const PokerTableController* table = table_.table();
  if (table != nullptr && table->SwaraIndex() > 1) {
    if (soundsManager) soundsManager->PlaySwaraSound();
    UpdateSwaraBank();
  }
  StartRoutine(ClearSeatsAfterFrame());
}

// Only seats bound to a listed player are cleared, judged after the frame has passed, so a player
// released meanwhile is not touched.
engine::Routine PokerTableGUI::ClearSeatsAfterFrame() {
  co_await engine::NextFrame{};
  for (const engine::Ref<PokerPlayerGUI>& seat : players_) {
    PokerTablePlayer* player = seat ? seat->BoundPlayer() : nullptr;
    if (player == nullptr || std::find(tablePlayers_.begin(), tablePlayers_.end(), player) == tablePlayers_.end()) continue;
    seat->HideAllCards();
    seat->HideCardsValues();
    seat->HideMessage();
  }
  co_return;
}

// A total of 0 leaves the chip as it is; MatchEnded is what hides it at the end of a match.
void PokerTableGUI::UpdateTotalBank() {
  const PokerTableController* table = table_.table();
  if (!isInitialized_ || startMatchRoutine_.IsRunning() || table == nullptr || table->TotalBank() == 0 || !tableBankGUI) return;
  if (table->IsPlaying()) {
    tableBankGUI->Show(table->TotalBank());
  } else {
    tableBankGUI->Hide();
  }
}

// The chip is shown only between matches, with a swara index above 1 and money in the bank.
// Otherwise it is hidden, also when there is no table.
void PokerTableGUI::UpdateSwaraBank() {
  const PokerTableController* table = table_.table();
  if (!isInitialized_ || startMatchRoutine_.IsRunning() || !swaraBankGUI) return;
  if (table != nullptr && !table->IsPlaying() && table->SwaraIndex() > 1 && table->SwaraBank() > 0) {
    swaraBankGUI->Show(table->SwaraBank());
  } else {
    swaraBankGUI->Hide();
  }
}

// The windows, controls, status line and sounds behind the view.

void PokerTableGUI::ShowApproveWindow(PokerTablePlayer& player) {
  // This method and those below pass the request on only if the window, control or sound part is
  // set, so a scene may leave any of them out.
  if (approveGUI) approveGUI->ShowApproveWindow(player);
}

void PokerTableGUI::HideApproveWindow() {
  if (approveGUI) approveGUI->HideApproveWindow();
}

void PokerTableGUI::HideRaiseWindow() {
  if (raiseGUI) raiseGUI->HideRaiseWindow();
}

void PokerTableGUI::ShowControls(PokerTablePlayer& player) {
  if (controlsGUI) controlsGUI->Show(player);
}

void PokerTableGUI::HideTableControls() {
  if (generalGUI) generalGUI->Hide();
  if (controlsGUI) controlsGUI->Hide();
}

void PokerTableGUI::ShowStatusLine() {
  if (generalGUI) generalGUI->Show();
}

void PokerTableGUI::ShowDisallowedDisconnectModal() {
  if (disallowedDisconnectModal) disallowedDisconnectModal->Show();
}

void PokerTableGUI::HideDisallowedDisconnectModal() {
  if (disallowedDisconnectModal) disallowedDisconnectModal->Hide();
}

void PokerTableGUI::UpdateCountdown(float remainingSeconds) {
  if (soundsManager) soundsManager->UpdateCountdown(remainingSeconds);
}

void PokerTableGUI::StopCountdown() {
  if (soundsManager) soundsManager->StopCountdown();
}
