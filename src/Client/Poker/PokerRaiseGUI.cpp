/*
 * Opens the raise window with figures copied from the player and table, then refreshes only the
 * countdown each frame. FetchTableController must have linked the table before ShowRaiseWindow,
 * which otherwise does nothing. Confirming closes the window and sends the slider's amount through
 * the player's RaiseCmd.
 */
#include "Client/Poker/PokerRaiseGUI.h"

#include "Client/Poker/PokerSliderWindow.h"
#include "Networking/Poker/PokerTableController.h"
#include "Networking/Poker/PokerTablePlayer.h"
#include "Networking/Poker/PokerTablePlayerData.h"
#include "net/NetworkClock.h"

void PokerRaiseGUI::Awake() {
  // A window that ShowRaiseWindow has already opened stays up; otherwise it starts hidden.
  if (!(isActive_ && table_.known()) && modalWindow) modalWindow->Hide();
}

void PokerRaiseGUI::FetchTableController() { table_.Fetch(); }

void PokerRaiseGUI::ShowRaiseWindow(PokerTablePlayer& player) {
  const PokerTableController* table = table_.table();
  if (!table_.known() || table == nullptr) return;
  player_ = &player;
  isActive_ = true;
  // Without player data both limits are 0, so the slider can only give 0.
  const int minRaise = player.data ? player.data->minRaise.value() : 0;
  const int maxRaise = player.data ? player.data->maxRaise.value() : 0;
  PokerSliderWindow::SetNumber(playerBetText, player.currentBet);
  PokerSliderWindow::SetNumber(tableBetText, table->CurrentBet());
  PokerSliderWindow::SetNumber(tableBlindText, table->Blind());
  PokerSliderWindow::SetNumber(minRaiseText, minRaise);
  PokerSliderWindow::SetNumber(maxRaiseText, maxRaise);
  PokerSliderWindow::Open(modalWindow, raiseSlider, minRaise, maxRaise);
}

void PokerRaiseGUI::HideRaiseWindow() {
  isActive_ = false;
  PokerSliderWindow::Close(modalWindow);
}

void PokerRaiseGUI::Update() {
  if (!isActive_ || !table_.known()) return;
  const PokerTablePlayer* player = player_.get();
  const PokerTableController* table = table_.table();
  if (player == nullptr || table == nullptr) {
    HideRaiseWindow();
    return;
  }
  // A 20-second turn started at 100 shows 7 at time 112.5.
  PokerSliderWindow::SetNumber(timerText, PokerSliderWindow::SecondsLeft(table->TurnTime() + player->timeSinceTurnStarted, net::NetworkClock::time()));
}

void PokerRaiseGUI::Raise() {
  // Closing comes first, so the window goes away even when the checks below stop the raise.
  HideRaiseWindow();
  PokerTablePlayer* player = player_.get();
  const PokerTableController* table = table_.table();
  if (player != nullptr && player->isTurnTime && table_.known() && table != nullptr && table->IsPlaying()) player->RaiseCmd(PokerSliderWindow::Amount(raiseSlider));
}
