/*
 * Runs the buy-in dialogue from request to command. ShowApproveWindow remembers the player and
 * schedules OpenWindow for the next frame; OpenWindow computes the limits and fills the texts;
 * Update keeps the countdown and the decline buttons current; the button handlers close the window
 * and then send a command. Player and table are looked up again at each step, because either may
 * be gone by then. FetchTableController has to run first, since ShowApproveWindow does nothing
 * until the table is known.
 */
#include "Client/Poker/PokerApproveGUI.h"

#include <algorithm>

#include "Client/Poker/PokerSliderWindow.h"
#include "Client/Poker/PokerTableGUI.h"
#include "Networking/Poker/PokerTableController.h"
#include "Networking/Poker/PokerTablePlayer.h"
#include "Networking/Poker/PokerTablePlayerData.h"
#include "net/NetworkClock.h"

namespace {

// Writes only on a change, as Update reaches this every frame.
void SetShown(const engine::Ref<engine::GameObject>& object, bool shown) {
  if (object && object->activeSelf() != shown) object->SetActive(shown);
}

// Adds in 64 bits before narrowing, so two large balances cannot overflow an int on the way.
int Have(const PokerTablePlayer& player) { return TableController::ClampToInt(std::int64_t{player.balanceToAdd} + player.balance); }

}  // namespace

void PokerApproveGUI::Awake() {
  // A window already opened before Awake runs is left open.
  if (!isActive_ && modalWindow) modalWindow->Hide();
}

void PokerApproveGUI::OnDestroy() {
  pendingShow_.Stop();
  table_.Release();
}

void PokerApproveGUI::FetchTableController() { table_.Fetch(); }

PokerBuyInLimits PokerApproveGUI::GetBalanceLimits(const PokerTablePlayer& player, const PokerTableController& table) {
  return PokerBuyInLimits::ForApproval(player.balance, player.balanceToAdd, player.totalBalance, table.Blind(), table.MinBuyIn(), table.MaxBuyIn());
}

std::string PokerApproveGUI::GameBalanceText(const PokerTablePlayer& player, const PokerTableController& table) {
  // With a balance of 500 and 200 waiting this gives "500 (+200)" during a game and "500" between
  // games.
  if (player.balanceToAdd > 0 && table.IsPlaying()) return std::to_string(player.balance) + " (+" + std::to_string(player.balanceToAdd) + ")";
  return std::to_string(player.balance);
}

void PokerApproveGUI::ShowApproveWindow(PokerTablePlayer& player) {
  if (!table_.known()) return;
  player_ = &player;
  // The pending open reads player_ when it runs, so a second call before then only swaps the
  // player.
  if (pendingShow_.IsRunning()) return;
  PokerTableGUI* view = PokerTableGUI::Instance();
  if (view == nullptr) return;
  // The routine runs on the table view, not on this component, so it checks after the wait that
  // the window still exists.
  engine::Ref<PokerApproveGUI> self = this;
  pendingShow_ = view->StartRoutine([self]() -> engine::Routine {
    co_await engine::NextFrame{};
    if (PokerApproveGUI* window = self.get()) window->OpenWindow();
  });
}

void PokerApproveGUI::OpenWindow() {
  // This call comes from inside the pending routine. Dropping the handle first keeps
  // HideApproveWindow, reached through DeclineSkip, from stopping the routine it runs in.
  pendingShow_.Reset();
  PokerTablePlayer* player = player_.get();
  const PokerTableController* table = table_.table();
  if (player == nullptr || table == nullptr) return;
  isActive_ = true;
  UpdateDeclineButtons(*player, *table);
  const PokerBuyInLimits limits = GetBalanceLimits(*player, *table);
  minBalance_ = limits.min;
  maxBalance_ = limits.max;
  PokerSliderWindow::SetText(gameBalanceText, GameBalanceText(*player, *table));
  PokerSliderWindow::SetNumber(totalBalanceText, player->totalBalance);
  PokerSliderWindow::SetNumber(tableBuyinText, table->MinBuyIn());
  PokerSliderWindow::SetNumber(tableBlindText, table->Blind());
  PokerSliderWindow::SetNumber(minBalanceText, limits.min);
  PokerSliderWindow::SetNumber(maxBalanceText, limits.max);
  // A maximum below the minimum means no amount fits. With limits of 100 and 40 and a blind of 10,
  // a player holding 30 goes on to DeclineSkip, while one holding 5 gets the notice.
  if (limits.max >= limits.min) {
    PokerSliderWindow::Open(modalWindow, balanceSlider, limits.min, limits.max, insufficientFundsNotice, approveButton);
  } else if (Have(*player) >= table->Blind()) {
    // He can play on with what he has: an approval that brings nothing.
    DeclineSkip();
  } else {
    PokerSliderWindow::OpenUnaffordable(modalWindow, balanceSlider, insufficientFundsNotice, approveButton);
  }
}

void PokerApproveGUI::UpdateDeclineButtons(const PokerTablePlayer& player, const PokerTableController& table) {
  bool leave = !player.wasApproved;
  // An approved player short of a blind may leave if he is in reserve. If he is not, he may leave
  // only between games with no swara pending.
  if (!leave && Have(player) < table.Blind()) leave = table.IsPlaying() || player.isInReserve ? player.isInReserve.value() : table.SwaraIndex() <= 1;
  SetShown(declineLeaveButton, leave);
  SetShown(declineSkipButton, !leave);
}

void PokerApproveGUI::Update() {
  if (!isActive_ || !table_.known()) return;
  const PokerTablePlayer* player = player_.get();
  const PokerTableController* table = table_.table();
  if (player == nullptr || table == nullptr) {
    HideApproveWindow();
    return;
  }
  const double now = net::NetworkClock::time();
  long left = PokerSliderWindow::SecondsLeft(player->timeSinceApproveWait + table->TimeToJoin(), now);
  const bool swaraPending = table->SwaraIndex() > 1;
  // With a swara pending only its participants are bound by the start time; otherwise whoever
  // holds at least a blind is.
  const bool countsTowardsStart = swaraPending ? player->data && player->data->participatesInSwara.value() : Have(*player) >= table->Blind();
  // The earlier deadline wins: 20 seconds left to join and 12 to the start show 12.
  if (!table->IsPlaying() && table->StartTime() > 0 && countsTowardsStart) left = std::min(left, PokerSliderWindow::SecondsLeft(table->StartTime(), now));
  PokerSliderWindow::SetNumber(timerText, left);
  UpdateDeclineButtons(*player, *table);
}

void PokerApproveGUI::HideApproveWindow() {
  // A show still pending would open a window for a player already approved or gone.
  pendingShow_.Stop();
  pendingShow_.Reset();
  isActive_ = false;
  PokerSliderWindow::Close(modalWindow);
}

void PokerApproveGUI::Approve() {
  HideApproveWindow();
  PokerTablePlayer* player = player_.get();
  const PokerTableController* table = table_.table();
  if (player == nullptr || player->isApproved || table == nullptr) return;
  // While a game runs, a player never approved before must be in reserve for the command to go
  // out.
  if (!table->IsPlaying() || player->wasApproved || player->isInReserve) player->ApproveJoinCmd(PokerSliderWindow::Amount(balanceSlider));
}

void PokerApproveGUI::DeclineSkip() {
  if (balanceSlider) {
    // The minimum drops first so that 0 lies within the range; Approve then reads 0 as the amount.
    balanceSlider->SetMinValue(0);
    balanceSlider->SetValue(0);
  }
  Approve();
}

void PokerApproveGUI::DeclineLeave() {
  HideApproveWindow();
  if (PokerTablePlayer* player = player_.get()) player->LeaveTableCmd();
}
