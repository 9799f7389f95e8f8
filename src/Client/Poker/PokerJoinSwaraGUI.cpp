/*
 * Lets a player short of the join cost bring in money for a pending swara and sends the chosen
 * amount. ShowJoinSwaraWindow computes the limits once, on opening; Update refreshes the countdown
 * and closes the window when the player, the table or the right to join is gone.
 * FetchTableController has to come first, since nothing opens without a live table.
 */
#include "Client/Poker/PokerJoinSwaraGUI.h"

#include "Client/Poker/PokerApproveGUI.h"
#include "Client/Poker/PokerSliderWindow.h"
#include "Networking/Poker/PokerBuyInLimits.h"
#include "Networking/Poker/PokerTableController.h"
#include "Networking/Poker/PokerTablePlayer.h"
#include "net/NetworkClock.h"

void PokerJoinSwaraGUI::Awake() {
  // A window opened before Awake runs is not hidden again.
  if (!isActive_ && modalWindow) modalWindow->Hide();
}

void PokerJoinSwaraGUI::FetchTableController() { table_.Fetch(); }

void PokerJoinSwaraGUI::ShowJoinSwaraWindow(PokerTablePlayer& player) {
  const PokerTableController* table = table_.table();
  if (!table_.known() || table == nullptr) return;
  player_ = &player;
  isActive_ = true;
  const PokerBuyInLimits limits =
      PokerBuyInLimits::ForSwaraJoin(player.balance, player.totalBalance, table->Blind(), table->MinBuyIn(), table->MaxBuyIn(), table->SwaraJoinCost());
  // Kept beyond the texts because Approve reads both to tell whether an amount fits.
  minBalance_ = limits.min;
  maxBalance_ = limits.max;
  PokerSliderWindow::SetText(gameBalanceText, PokerApproveGUI::GameBalanceText(player, *table));
  PokerSliderWindow::SetNumber(totalBalanceText, player.totalBalance);
  PokerSliderWindow::SetNumber(tableBuyinText, table->MinBuyIn());
  PokerSliderWindow::SetNumber(joinCostText, table->SwaraJoinCost());
  PokerSliderWindow::SetNumber(minBalanceText, limits.min);
  PokerSliderWindow::SetNumber(maxBalanceText, limits.max);
  if (limits.max < limits.min) {
    // Nothing can be sent; the window says why rather than vanishing.
    PokerSliderWindow::OpenUnaffordable(modalWindow, balanceSlider, insufficientFundsNotice, approveButton);
    return;
  }
  PokerSliderWindow::Open(modalWindow, balanceSlider, limits.min, limits.max, insufficientFundsNotice, approveButton);
}

void PokerJoinSwaraGUI::HideJoinSwaraWindow() {
  isActive_ = false;
  PokerSliderWindow::Close(modalWindow);
}

void PokerJoinSwaraGUI::Update() {
  if (!isActive_ || !table_.known()) return;
  const PokerTablePlayer* player = player_.get();
  const PokerTableController* table = table_.table();
  if (player == nullptr || table == nullptr || !player->CanJoinSwaraClient()) {
    HideJoinSwaraWindow();
    return;
  }
  PokerSliderWindow::SetNumber(timerText, PokerSliderWindow::SecondsLeft(table->StartTime(), net::NetworkClock::time()));
}

void PokerJoinSwaraGUI::Approve() {
  // Limits of 80 and 50 mean that the window showed only the notice; Approve then closes it and
  // sends nothing.
  const bool affordable = maxBalance_ >= minBalance_;
  HideJoinSwaraWindow();
  PokerTablePlayer* player = player_.get();
  // The right to join is tested again, since it may have lapsed after the last Update.
  if (affordable && player != nullptr && table_.known() && table_.table() != nullptr && player->CanJoinSwaraClient()) {
    player->AcceptSwaraJoinCmd(PokerSliderWindow::Amount(balanceSlider));
  }
}
