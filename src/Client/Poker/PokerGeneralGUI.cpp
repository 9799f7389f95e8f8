/*
 * Turns the table's state into one status text and two swara marks. Awake hides the panel and asks
 * for the table; Show refreshes the contents before activating the panel, so that no old text
 * appears. StatusText depends only on its arguments and tests a running game first, then a set
 * start time, then falls back to the lack of players.
 */
#include "Client/Poker/PokerGeneralGUI.h"

#include <algorithm>

#include "Client/Poker/PokerTableGUI.h"
#include "Networking/Poker/PokerTableController.h"
#include "Networking/Poker/PokerTablePlayer.h"
#include "Networking/Poker/PokerTablePlayerData.h"
#include "net/NetworkClock.h"

namespace {

void SetShown(const engine::Ref<engine::GameObject>& object, bool shown) {
  if (object && object->activeSelf() != shown) object->SetActive(shown);
}

// Whole seconds toward zero, within what an int holds.
long WholeSeconds(double seconds) { return static_cast<long>(std::clamp(seconds, -1e9, 1e9)); }

}  // namespace

void PokerGeneralGUI::Awake() {
  SetShown(swaraImage, false);
  gameObject().SetActive(false);
  table_.Fetch([this] { SetTableController(); });
}

void PokerGeneralGUI::SetTableController() {
  if (const PokerTableController* table = table_.table()) SetShown(swaraImage, table->SwaraIndex() > 1);
}

void PokerGeneralGUI::Show() {
  UpdateGUI();
  gameObject().SetActive(true);
}

void PokerGeneralGUI::Hide() { gameObject().SetActive(false); }

std::string PokerGeneralGUI::StatusText(const PokerTableController& table, double now, bool playingGiveAnimation) {
  if (table.IsPlaying()) {
    if (table.CardsAreGiven()) return "Гра триває";
    return playingGiveAnimation ? "Роздача карт..." : "Очікування команди дилера...";
  }
  if (table.StartTime() > 0) {
    const long left = WholeSeconds(table.StartTime() - now);
    // The fraction is cut toward zero, so a start up to a second past still counts as 0; from one
    // full second late the text turns to waiting.
    if (left < 0) return "Очікування гравців...";
    if (table.SwaraIndex() <= 1) return "Гра скоро почнеться...";
    // Only a pending swara shows the number: 12.7 seconds left read as 12.
    return "Гра почнеться через " + std::to_string(left) + " секунд";
  }
  return "Недостатньо гравців";
}

void PokerGeneralGUI::UpdateGUI() {
  // A table that has gone counts as none.
  const PokerTableController* table = table_.table();
  if (!table_.known() || table == nullptr) {
    if (gameStatusText) gameStatusText->SetText("");
    SetShown(swaraImage, false);
    return;
  }
  if (table->IsPlaying()) {
    // During a game only the participation mark is changed; the swara image keeps its last state.
    SetShown(swaraParticipationMark, false);
  } else {
    SetShown(swaraImage, table->SwaraIndex() > 1);
    // The cast gives null when there is no local player or he is of another type, and the mark
    // then stays off.
    const auto* local = dynamic_cast<const PokerTablePlayer*>(TablePlayer::LocalPlayer());
    const PokerTablePlayerData* data = local != nullptr ? local->data.get() : nullptr;
    SetShown(swaraParticipationMark, table->SwaraIndex() > 1 && data != nullptr && data->participatesInSwara);
  }
  const PokerTableGUI* view = PokerTableGUI::Instance();
  if (gameStatusText) gameStatusText->SetText(StatusText(*table, net::NetworkClock::time(), view != nullptr && view->PlayingGiveAnimation()));
}
