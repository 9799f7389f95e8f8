/*
 * Draws one seat: its player, cards, bet chip, countdown bars, action messages and chat bubbles.
 * SetPlayer rebuilds the seat from the player's current state, and Reset brings it back to an
 * empty one. Bets and wins are tweens on the chip, guarded by chipMoveAnimationActive_ during a
 * flight and isFinishingGame_ during the win sequence; ShowBet leaves the chip alone while either
 * is set. A new animation first kills the old one with completion, so that its last steps clear
 * the flags. Bubbles are hidden by timers kept in handles, and a handle is stopped before its
 * timer is started anew.
 */
#include "Client/Poker/PokerPlayerGUI.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "Client/Poker/PokerSeatMapping.h"
#include "Client/Poker/PokerSoundsManager.h"
#include "Client/Poker/PokerTableGUI.h"
#include "Client/Poker/ShrinkToFitText.h"
#include "Core/AvatarScriptableObjectSingleton.h"
#include "Core/CardsScriptableObjectSingleton.h"
#include "Core/EmojiScriptableObjectSingleton.h"
#include "Core/NumberCulture.h"
#include "Networking/Poker/PokerTableController.h"
#include "Networking/Poker/PokerTablePlayer.h"
#include "Networking/Poker/PokerTablePlayerData.h"
#include "net/NetworkClock.h"
#include "tween/Sequence.h"
#include "tween/Tweens.h"

namespace {

constexpr float kDefaultAnimationTime = 0.7f;
constexpr float kDefaultFinishTime = 3.0f;

bool IsPresent(const PokerTablePlayer& player) { return !player.isFullyDisconnected && !player.hasLeftSession; }

// The fit comes after the text, because it depends on what the label now holds.
void SetText(const engine::Ref<ui::Text>& label, const std::string& text) {
  if (!label) return;
  label->SetText(text);
  ShrinkToFitText::FitIfPresent(*label);
}

}  // namespace

PokerTableController* PokerPlayerGUI::Table() { return PokerTableController::ClientInstance(); }

PokerTableGUI* PokerPlayerGUI::TableView() { return PokerTableGUI::Instance(); }

void PokerPlayerGUI::SetShown(const engine::Ref<engine::GameObject>& object, bool shown) {
  if (object && object->activeSelf() != shown) object->SetActive(shown);
}

void PokerPlayerGUI::Awake() {
  if (turnProgressBar) turnProgressBar->SetMaxValue(1);
  if (returnProgressBar) returnProgressBar->SetMaxValue(1);
  if (freeSeatButton) freeSeatClick_ = freeSeatButton->onClick.Add([this] { ReserveButtonClicked(); });
  Reset(true);
}

void PokerPlayerGUI::OnDestroy() {
  if (freeSeatButton && freeSeatClick_ != 0) freeSeatButton->onClick.Remove(freeSeatClick_);
  freeSeatClick_ = 0;
  // Killed without completion, since the completion steps would work on a seat that is being
  // destroyed.
  if (chipGUI) tween::Tweens::Kill(chipGUI->transform(), false);
}

// Binding.

void PokerPlayerGUI::SetPlayer(PokerTablePlayer& player) {
  // Nothing of the player shown before stays on the seat.
  if (player_.rawUnchecked() != nullptr) Reset(player_.rawUnchecked() != &player);
  // Reset empties player_, so the binding has to follow it; the show methods called below read
  // player_.
  player_ = &player;
  SetShown(dealerIcon, player.isDealer);
  if (player.isInTable && player.currentBet >= 1 && chipGUI) chipGUI->Show(player.currentBet);
  if (!IsPresent(player)) {
    SetAsDisconnected();
  } else {
    if (avatarImage) {
      if (const AvatarScriptableObjectSingleton* avatars = AvatarScriptableObjectSingleton::Instance()) {
        avatarImage->SetSprite(avatars->GetAvatarSafe(player.avatarIndex));
      }
    }
    SetText(playerNicknameText, player.nickname.value().value_or(""));
    SetBalanceForce(player.balance);
    const PokerTableController* table = Table();
    // A seat bound in the middle of a game shows its cards only if they have already been dealt.
    if (table != nullptr && table->IsPlaying() && table->CardsAreGiven()) SetShown(cardsParent, true);
    const PokerTablePlayerData* data = player.data.get();
    // Visible values take precedence: ShowCardsValues sets faces and points, while
    // ShowCardsAsViewed only moves the cards.
    if (data != nullptr && data->CardsAreVisible()) {
      ShowCardsValues();
    } else if (player.viewedCards) {
      ShowCardsAsViewed();
    }
    UpdateDarkBadge();
    if (player.isTurnTime && table != nullptr) {
      // The bar holds the share of time left: 5 seconds into a turn of 20 give 1 - 5/20 = 0.75.
      SetBar(turnProgressBar, true, 1 - (net::NetworkClock::time() - player.timeSinceTurnStarted) / table->TurnTime());
    }
    if (player.isFallen) {
      ShowFallenMessage();
    } else if (player.isAllIn) {
      ShowIsAllInMessage();
    }
  }
  SetShown(freeGUI, false);
  UpdateIsReservedState(player.isInReserve);
}

void PokerPlayerGUI::Clear(PokerTablePlayer& player) {
  // The raw pointer is compared so that a player whose object no longer reads as alive still
  // matches. A seat meanwhile bound to someone else is left as it is.
  if (player_.rawUnchecked() == &player) Reset(false);
}

void PokerPlayerGUI::Reset(bool newPlayer) {
  // Emptied first, because UpdateFreeState and the completion steps of the killed chip tween look
  // at player_ and must find no one there.
  player_.Reset();
  SetShown(playerGUI, false);
  SetShown(reservedGUI, false);
  UpdateFreeState();
  // Undoes SetAsDisconnected, which hides the avatar and the info panel; without this the next
  // player would appear without them.
  if (avatarImage) SetShown(engine::Ref<engine::GameObject>(&avatarImage->gameObject()), true);
  SetShown(avatarDisconnected, false);
  SetShown(infoPanel, true);
  SetShown(cardsParent, false);
  for (const engine::Ref<PokerCardGUI>& card : cards) {
    if (card) SetShown(engine::Ref<engine::GameObject>(&card->gameObject()), true);
  }
  SetShown(dealerIcon, false);
  SetShown(darkBetIcon, false);
  SetShown(activeBackground, false);
  SetBar(turnProgressBar, false, 0);
  SetBar(returnProgressBar, false, 0);
  HideMessage();
  HideCardsValues();
  if (chipGUI) {
    // A chip flight or win sequence still running ends here, with its completion steps.
    tween::Tweens::Kill(chipGUI->transform(), true);
    // Hidden after the kill, because the completion steps may still change the chip.
    chipGUI->Hide();
  }
  // A timer left running would later hide a bubble that belongs to the next player.
  StopTimer(hideMessageRoutine_);
  StopTimer(hideEmojiRoutine_);
  SetShown(winMessage, false);
  if (emojiImage) SetShown(engine::Ref<engine::GameObject>(&emojiImage->gameObject()), false);
  // Binding the same player again, or clearing the seat through Clear, keeps his chat text until
  // its own timer ends.
  if (newPlayer) {
    // Another player's chat text does not stay over the seat either.
    StopTimer(hideSentMessageRoutine_);
    SetShown(sentMessageBox, false);
  }
}

void PokerPlayerGUI::UpdateFreeState() {
  if (player_) return;
  const TablePlayer* local = TablePlayer::LocalPlayer();
  // The free mark appears only to a local player who has no seat yet and is allowed to take one.
  SetShown(freeGUI, local != nullptr && !local->isInTable && local->isAllowedToParticipate);
}

void PokerPlayerGUI::ReserveButtonClicked() {
  const TablePlayer* local = TablePlayer::LocalPlayer();
  const PokerTableGUI* view = TableView();
  if (local == nullptr || local->isInTable || !local->isAllowedToParticipate || view == nullptr) return;
  // The seat knows its place relative to the local player; the command needs the table's own
  // index. Without a valid mapping nothing is sent.
  const std::optional<int> seat = PokerSeatMapping::Absolute(relativePosition, view->LocalPlayerPosition(), view->SeatCount());
  if (seat) local->JoinTableCmd(static_cast<std::int16_t>(*seat));
}

void PokerPlayerGUI::OnRuntimeAllIn() { PlayChipSound(); }

// State.

void PokerPlayerGUI::UpdateIsReservedState(bool isReserved) {
  SetShown(reservedGUI, isReserved);
  SetShown(playerGUI, !isReserved);
}

void PokerPlayerGUI::SetActiveBackground(bool isTurnTime) { SetShown(activeBackground, isTurnTime); }

void PokerPlayerGUI::SetAsDisconnected() {
  if (avatarImage) SetShown(engine::Ref<engine::GameObject>(&avatarImage->gameObject()), false);
  SetShown(avatarDisconnected, true);
  HideMessage();
  SetShown(infoPanel, false);
  SetShown(cardsParent, false);
}

void PokerPlayerGUI::SetBalance(int balance) {
  // During the win sequence the label follows the animation, so updates from outside are dropped.
  // WinCompleted writes the player's actual balance at the end.
  if (!isFinishingGame_) SetBalanceForce(balance);
}

void PokerPlayerGUI::SetBalanceForce(int balance) { SetText(balanceText, std::to_string(balance)); }

void PokerPlayerGUI::SetDealer(bool isDealer) { SetShown(dealerIcon, isDealer); }

void PokerPlayerGUI::UpdateDarkBadge() {
  const PokerTablePlayer* player = player_.get();
  SetShown(darkBetIcon, player != nullptr && player->isPlayingDark);
}

void PokerPlayerGUI::ShowFallenMessage() {
  const PokerTablePlayer* player = player_.get();
  // A disconnected or departed player gets no message, in keeping with SetAsDisconnected, which
  // hides it.
  if (player != nullptr && IsPresent(*player)) ShowActionMessage("Впав", fallenColor);
}

void PokerPlayerGUI::ShowIsAllInMessage() {
  const PokerTablePlayer* player = player_.get();
  if (player != nullptr && IsPresent(*player)) ShowActionMessage("All-in", allInColor);
}

void PokerPlayerGUI::ShowActionMessage(std::string_view text, engine::Color color) {
  if (message) message->ShowMessage(text, color);
}

void PokerPlayerGUI::HideMessage() {
  if (message) message->HideMessage();
}

// Cards.

void PokerPlayerGUI::ShowCardsValues() {
  const PokerTablePlayer* player = player_.get();
  const PokerTablePlayerData* data = player != nullptr ? player->data.get() : nullptr;
  // Without a player or his data the cards stay as they are.
  if (data == nullptr) return;
  ShowCardsValues(data->GetCard(0), data->GetCard(1), data->GetCard(2), data->HandValue());
}

void PokerPlayerGUI::ShowCardsValues(CardsEnum card1, CardsEnum card2, CardsEnum card3, std::uint16_t score) {
  const CardsScriptableObjectSingleton* sprites = CardsScriptableObjectSingleton::Instance();
  const CardsEnum shown[] = {card1, card2, card3};
  const PokerTableController* table = Table();
  const float animationTime = table != nullptr ? table->DefaultAnimationTime() : kDefaultAnimationTime;
  for (std::size_t i = 0; i < cards.size(); ++i) {
    PokerCardGUI* card = cards[i].get();
    if (card == nullptr) continue;
    // Only the first three slots have a value to show; a further slot would keep its image but
    // still move.
    if (i < 3 && sprites != nullptr) card->SetImage(sprites->GetCardSprite(shown[i]));
    card->SetShown(animationTime);
  }
  SetText(pointsBadgeText, PointsText(score));
  SetShown(pointsBadge, true);
}

void PokerPlayerGUI::ShowCardsAsViewed() {
  const PokerTableController* table = Table();
  const float animationTime = table != nullptr ? table->DefaultAnimationTime() : kDefaultAnimationTime;
  // The images are not touched, so cards showing their backs move to the shown pose with the backs
  // still up.
  for (const engine::Ref<PokerCardGUI>& card : cards) {
    if (card) card->SetShown(animationTime);
  }
}

void PokerPlayerGUI::HideCardsValues() {
  const CardsScriptableObjectSingleton* sprites = CardsScriptableObjectSingleton::Instance();
  for (const engine::Ref<PokerCardGUI>& card : cards) {
    if (!card) continue;
    // The back is set here as well as the pose, or the old faces would show at the start of the
    // next deal.
    if (sprites != nullptr) card->SetImage(sprites->GetCardReverse());
    card->SetHiddenImmediate();
  }
  SetShown(pointsBadge, false);
}

std::string PokerPlayerGUI::PointsText(std::uint16_t score) {
  char buffer[32];
  // The score is in tenths: 305 prints as "30.5", and a culture with a decimal comma turns it into
  // "30,5 Б".
  std::snprintf(buffer, sizeof buffer, "%.1f", static_cast<double>(static_cast<float>(score) / 10.0f));
  std::string number = buffer;
  const std::string& separator = NumberCulture::Current().DecimalSeparator();
  if (const std::size_t dot = number.find('.'); dot != std::string::npos) number.replace(dot, 1, separator);
  return number + " Б";
}

engine::Vector2 PokerPlayerGUI::GetCardRectPos(int index) const {
  // An index out of range or an empty slot yields the seat's own position, so the caller still has
  // a point near the player.
  if (index < 0 || index >= static_cast<int>(cards.size()) || !cards[static_cast<std::size_t>(index)]) return transform().position();
  return cards[static_cast<std::size_t>(index)]->transform().position();
}

void PokerPlayerGUI::ShowCard(int index) {
  if (index < 0 || index >= static_cast<int>(cards.size())) return;
  if (const PokerCardGUI* card = cards[static_cast<std::size_t>(index)].get()) SetShown(engine::Ref<engine::GameObject>(&card->gameObject()), true);
}

void PokerPlayerGUI::HideAllCards() {
  for (const engine::Ref<PokerCardGUI>& card : cards) {
    if (card) SetShown(engine::Ref<engine::GameObject>(&card->gameObject()), false);
  }
  // The parent is switched on while each card is off, so that ShowCard can then reveal the cards
  // one by one.
  SetShown(cardsParent, true);
}

void PokerPlayerGUI::ShowCards() {
  for (const engine::Ref<PokerCardGUI>& card : cards) {
    if (card) SetShown(engine::Ref<engine::GameObject>(&card->gameObject()), true);
  }
  SetShown(cardsParent, true);
}

// Countdown bars.

void PokerPlayerGUI::SetBar(const engine::Ref<uikit::ProgressBar>& bar, bool visible, double fill) {
  if (!bar) return;
  if (bar->gameObject().activeSelf() != visible) bar->gameObject().SetActive(visible);
  // A hidden bar keeps its old value, which does no harm because the value is written again
  // whenever the bar is visible.
  if (visible) bar->SetValue(static_cast<float>(fill));
}

void PokerPlayerGUI::Update() { UpdateBars(); }

void PokerPlayerGUI::UpdateBars() {
  const PokerTablePlayer* player = player_.get();
  const PokerTableController* table = Table();
  if (player == nullptr || table == nullptr) return;
  const double now = net::NetworkClock::time();
  // An unapproved player outside a game sees the approval wait in the turn bar: 12 seconds into a
  // wait of 30 give 1 - 12/30 = 0.6. In the other cases the bar belongs to his turn and is hidden
  // until the cards are given.
  if (player->isApproved || table->IsPlaying()) {
    const bool visible = player->isTurnTime && table->CardsAreGiven();
    SetBar(turnProgressBar, visible, 1 - (now - player->timeSinceTurnStarted) / table->TurnTime());
  } else {
    SetBar(turnProgressBar, true, 1 - (now - player->timeSinceApproveWait) / table->TimeToJoin());
  }
  SetBar(returnProgressBar, player->isOffGame, 1 - (now - player->timeSinceDisconnectRequirement) / table->MaxInactiveTime());
}

// Messages and bets.

void PokerPlayerGUI::PlayChipSound() const {
  if (const PokerTableGUI* view = TableView(); view != nullptr && view->soundsManager) view->soundsManager->PlayChipSound();
}

void PokerPlayerGUI::StopTimer(engine::RoutineHandle& timer) {
  timer.Stop();
  timer.Reset();
}

void PokerPlayerGUI::RestartHideTimer(engine::RoutineHandle& timer, engine::GameObject* bubble) {
  // Without this the older timer would hide the new bubble too early.
  StopTimer(timer);
  engine::Ref<engine::GameObject> target = bubble;
  const double seconds = actionMessageShowTime;
  // The routine keeps the address of the handle, so `timer` has to be a member of this seat and
  // not a local variable.
  engine::RoutineHandle* slot = &timer;
  timer = StartRoutine([target, seconds, slot]() -> engine::Routine {
    co_await engine::WaitForSeconds{seconds};
    // The routine dies with the seat, so the slot is still there.
    slot->Reset();
    if (target) target->SetActive(false);
  });
}

void PokerPlayerGUI::ShowMessage(PokerAction action) {
  const PokerTablePlayer* player = player_.get();
  if (player == nullptr || !IsPresent(*player)) return;
  switch (action) {
    case PokerAction::Raise:
      ShowActionMessage("Ставка", raiseColor);
      break;
    case PokerAction::Match:
      ShowActionMessage("Call", matchColor);
      break;
    case PokerAction::DarkCheck:
      ShowActionMessage("Чек", darkCheckColor);
      break;
    case PokerAction::AllIn:
      // No text is set here, but the case leaves the switch normally, so the sound plays and a
      // bubble already showing gets its hide timer.
      break;
    default:
      // Other actions bring neither sound nor timer, and a bubble already up keeps the timer it
      // has.
      return;
  }
  PlayChipSound();
  StopTimer(hideMessageRoutine_);
  // The time counts from the latest action, so quick actions in a row keep the bubble up.
  if (message && message->IsShown()) RestartHideTimer(hideMessageRoutine_, &message->gameObject());
}

void PokerPlayerGUI::ShowBet() {
  // A skipped update is not lost: the flight's completion and WinCompleted clear their flag and
  // call ShowBet again.
  if (chipMoveAnimationActive_ || isFinishingGame_ || !chipGUI) return;
  const PokerTablePlayer* player = player_.get();
  if (player != nullptr && player->currentBet > 0 && Table() != nullptr) {
    chipGUI->Show(player->currentBet);
  } else {
    chipGUI->Hide();
  }
}

void PokerPlayerGUI::ShowBetAnimation(int value) {
  // With no amount to move, or no chip, there is no flight; the current bet is simply shown.
  if (value <= 0 || !chipGUI) {
    ShowBet();
    return;
  }
  // A flight still running ends first (its completion shows the bet), then this one starts
  // from the anchor: ending it after setting up the new flight would undo the new one.
  tween::Tweens::Kill(chipGUI->transform(), true);
  chipMoveAnimationActive_ = true;
  PlayChipSound();
  // Shown directly, since ShowBet returns while the flag is set. The chip carries the amount
  // passed in, and the player's current bet appears after the flight.
  chipGUI->Show(value);
  const PokerTableGUI* view = TableView();
  const PokerTableController* table = Table();
  // Without a bank chip the target is the chip's own place; the flight then goes nowhere, but its
  // completion still runs and clears the flag.
  const engine::Vector2 bank = view != nullptr && view->tableBankGUI ? view->tableBankGUI->transform().position() : chipGUI->transform().position();
  auto flight = tween::Tweens::Move(chipGUI->transform(), bank, table != nullptr ? table->DefaultAnimationTime() : kDefaultAnimationTime);
  flight->SetEase(tween::Ease::InCubic);
  flight->OnComplete([this] {
    chipMoveAnimationActive_ = false;
    // Back to the seat's anchor before ShowBet, or the bet would appear at the bank.
    if (chipGUI) chipGUI->transform().SetLocalPosition({0, 0});
    ShowBet();
  });
  tween::Tweens::Play(std::move(flight));
}

// The win sequence.

void PokerPlayerGUI::ShowWinAnimation(int totalBank, int finalBet, int remainder, int preWinBalance, int winAmount, bool hasWinners) {
  // Must precede the next line: completing an earlier win sequence runs WinCompleted, which would
  // clear isFinishingGame_ again.
  if (chipGUI) tween::Tweens::Kill(chipGUI->transform(), true);
  isFinishingGame_ = true;
  SetBalanceForce(preWinBalance);
  const std::int64_t carried = std::int64_t{remainder} + finalBet;
  // The chip starts with both parts together: a remainder of 30 and a final bet of 70 show 100
  // until the remainder leaves.
  if (carried >= 1 && chipGUI) chipGUI->Show(TableController::ClampToInt(carried));
  if (!chipGUI) {
    // Without a chip there is nothing to animate, so the end steps run at once; otherwise
    // isFinishingGame_ would stay set and block SetBalance.
    WinCompleted();
    return;
  }
  const PokerTableController* table = Table();
  const double a = table != nullptr ? table->DefaultAnimationTime() : kDefaultAnimationTime;
  const double g = table != nullptr ? table->GameFinishAnimationTime() : kDefaultFinishTime;
  const PokerTableGUI* view = TableView();
  engine::RectTransform& chip = chipGUI->transform();
  const engine::Vector2 seat = transform().position();
  const engine::Vector2 bank = view != nullptr && view->tableBankGUI ? view->tableBankGUI->transform().position() : chip.position();

  // With a = 0.7 and g = 3 the remainder leaves at 0.7 seconds, the final bet flies to the bank at
  // 3, and the win starts back at 3 + 1.75 = 4.75. With winners the last interval of 3.7 ends the
  // sequence at 8.45; without them it ends at 4.75. The intervals keep these times even when a
  // step is left out.
  auto sequence = std::make_unique<tween::Sequence>(tween::Target(chip));
  sequence->InsertInterval(0, g);
  if (remainder >= 1) {
    // Inserted ahead of the flight that starts at the same time, because it puts the remainder
    // chip at its starting point.
    sequence->InsertCallback(a, [this, remainder, finalBet] { WinRemainderStep(remainder, finalBet); });
    if (view != nullptr && view->remainderChipGUI) {
      engine::Ref<PokerChipGUI> remainderChip = view->remainderChipGUI;
      // Shortened if need be so that the chip lands by g, when the bet step begins: a = 0.7 and g
      // = 1 give 0.3 seconds.
      auto flight = tween::Tweens::Move(remainderChip->transform(), seat, std::min(a, g - a));
      flight->SetEase(tween::Ease::InCubic);
      flight->OnComplete([this, remainderChip, preWinBalance, remainder] {
        if (remainderChip && PokerTableGUI::Instance() != nullptr) remainderChip->Hide();
        // The label grows only when the chip lands: 500 before the win and a remainder of 30 show
        // 530.
        SetBalanceForce(TableController::ClampToInt(std::int64_t{preWinBalance} + remainder));
      });
      sequence->Insert(a, std::move(flight));
    }
  }
  if (finalBet >= 1) {
    sequence->InsertCallback(g, [this, finalBet] { WinBetStep(finalBet); });
    auto flight = tween::Tweens::Move(chip, bank, a);
    flight->SetEase(tween::Ease::InCubic);
    flight->OnComplete([this, totalBank] {
      if (!chipGUI) return;
      chipMoveAnimationActive_ = false;
      chipGUI->transform().SetLocalPosition({0, 0});
      chipGUI->Hide();
      // The bank shows the full total only once this seat's bet has arrived.
      if (const PokerTableGUI* tableView = TableView(); tableView != nullptr && tableView->tableBankGUI) tableView->tableBankGUI->Show(totalBank);
    });
    sequence->Insert(g, std::move(flight));
  }
  sequence->InsertInterval(g, 2.5 * a);
  if (hasWinners) {
    if (winAmount >= 1) {
      sequence->InsertCallback(g + 2.5 * a, [this, winAmount, bank] {
        WinStep(winAmount);
        // The seat's chip, sent home after its bet flight, is moved to the bank so that the win
        // starts from there.
        if (chipGUI) chipGUI->transform().SetPosition(bank);
      });
      auto flight = tween::Tweens::Move(chip, seat, a);
      flight->SetEase(tween::Ease::InCubic);
      flight->OnComplete([this] {
        const PokerTablePlayer* player = player_.get();
        if (player == nullptr || !chipGUI) return;
        // The player's own balance replaces the figure shown so far, now that the win has visibly
        // arrived.
        SetBalanceForce(player->balance);
        chipMoveAnimationActive_ = false;
        chipGUI->Hide();
      });
      sequence->Insert(g + 2.5 * a, std::move(flight));
    }
    sequence->InsertInterval(g + 2.5 * a, g + a);
  }
  sequence->OnComplete([this] { WinCompleted(); });
  tween::Tweens::Play(std::move(sequence));
}

void PokerPlayerGUI::WinRemainderStep(int remainder, int finalBet) {
  const PokerTableGUI* view = TableView();
  if (view != nullptr && view->remainderChipGUI && chipGUI) {
    // Splits one chip into two: the remainder chip takes the place of the seat's chip, which from
    // now on shows only the final bet or hides if there is none.
    view->remainderChipGUI->transform().SetPosition(chipGUI->transform().position());
    view->remainderChipGUI->Show(remainder);
  }
  if (chipGUI) {
    if (finalBet > 0) {
      chipGUI->Show(finalBet);
    } else {
      chipGUI->Hide();
    }
  }
  PlayChipSound();
}

void PokerPlayerGUI::WinBetStep(int finalBet) {
  chipMoveAnimationActive_ = true;
  if (chipGUI) chipGUI->Show(finalBet);
  PlayChipSound();
}

void PokerPlayerGUI::WinStep(int winAmount) {
  const PokerTableGUI* view = TableView();
  // The bank's amount now travels on the seat's chip, so the bank chip goes away; a swara bank
  // above zero is shown in its own chip.
  if (view != nullptr && view->tableBankGUI) view->tableBankGUI->Hide();
  const PokerTableController* table = Table();
  if (view != nullptr && view->swaraBankGUI && table != nullptr && table->SwaraBank() > 0) view->swaraBankGUI->Show(table->SwaraBank());
  chipMoveAnimationActive_ = true;
  if (chipGUI) chipGUI->Show(winAmount);
  SetText(winValueText, "+" + std::to_string(winAmount));
  SetShown(winMessage, true);
  PlayChipSound();
  const PokerTablePlayer* player = player_.get();
  // Each winning seat plays the chip sound, but the win sound is played only by the local player's
  // seat.
  if (player != nullptr && player == TablePlayer::LocalPlayer() && view != nullptr && view->soundsManager) view->soundsManager->PlayWinSound();
}

void PokerPlayerGUI::WinCompleted() {
  // Cleared before ShowBet, which would otherwise return without touching the chip.
  isFinishingGame_ = false;
  SetShown(winMessage, false);
  if (chipGUI) chipGUI->transform().SetLocalPosition({0, 0});
  ShowBet();
  if (const PokerTablePlayer* player = player_.get()) SetBalanceForce(player->balance);
  // Also covers a remainder chip whose flight did not get to hide it.
  if (const PokerTableGUI* view = TableView(); view != nullptr && view->remainderChipGUI) view->remainderChipGUI->Hide();
  SetShown(darkBetIcon, false);
}

// Chat bubbles.

std::string PokerPlayerGUI::VisibleChatText(std::string_view text, int maxLength) {
  // Counted in 16-bit units: a code point past U+FFFF takes two.
  int units = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte of a UTF-8 character gives its length, so the text is cut only between
    // characters.
    const std::size_t bytes = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    const int width = bytes == 4 ? 2 : 1;
    // The dots come on top of the limit: with a limit of 5, "abcdef" becomes "abcde...", while
    // "abcde" stays whole.
    if (units + width > maxLength) return std::string(text.substr(0, i)) + "...";
    units += width;
    i += bytes;
  }
  return std::string(text);
}

std::uint32_t PokerPlayerGUI::BoundPlayerNetId() const {
  const PokerTablePlayer* player = player_.get();
  // 0 stands for a seat with no live player.
  return player != nullptr ? player->netId() : 0;
}

void PokerPlayerGUI::ShowSentMessage(std::string_view text) {
  StopTimer(hideSentMessageRoutine_);
  // Text and emoji replace each other. The emoji's timer is stopped along with hiding it, and
  // ShowEmoji does the same the other way round.
  if (hideEmojiRoutine_.IsRunning()) {
    StopTimer(hideEmojiRoutine_);
    if (emojiImage) emojiImage->gameObject().SetActive(false);
  }
  if (sentMessageText) sentMessageText->SetText(VisibleChatText(text, maxSentMessageVisibleLength));
  SetShown(sentMessageBox, true);
  if (sentMessageBox) RestartHideTimer(hideSentMessageRoutine_, sentMessageBox.get());
}

void PokerPlayerGUI::ShowEmoji(int emojiId) {
  StopTimer(hideEmojiRoutine_);
  // A running timer is the sign that a chat text is still up, since the routine clears its handle
  // when it hides the bubble.
  if (hideSentMessageRoutine_.IsRunning()) {
    StopTimer(hideSentMessageRoutine_);
    SetShown(sentMessageBox, false);
  }
  if (!emojiImage) return;
  if (const EmojiScriptableObjectSingleton* emoji = EmojiScriptableObjectSingleton::Instance()) emojiImage->SetSprite(emoji->GetEmojiSafe(emojiId));
  emojiImage->gameObject().SetActive(true);
  RestartHideTimer(hideEmojiRoutine_, &emojiImage->gameObject());
}
