/*
 * Offers a way back to the user's unfinished table. Start launches a routine that waits for the
 * delay and for the disconnect reason to leave the screen, then looks up the active game in the
 * profile. The table comes from the lobby's list or, if not listed there, from a single read; both
 * ways end in UpdateAndShowPopup, which keeps the id and record that ConfirmButtonClicked later
 * joins with.
 */
#include "FirebaseClient/LastActiveGamePopup.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "Core/StaticLinkingFields.h"
#include "FirebaseClient/ProfileScreen.h"
#include "engine/Log.h"

namespace {

bool IsBlank(const std::string& text) {
  // True for an empty text as well. The unsigned char matters: isspace is undefined for negative
  // values, which plain char can give for non-ASCII bytes.
  return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

}  // namespace

void LastActiveGamePopup::Awake() {
  if (popup) popup->Hide();
}

void LastActiveGamePopup::Start() {
  // Back from a table connection that failed: no offer this time.
  if (!StaticLinkingFields::networkingWasLoadedAtLeastOnce || StaticLinkingFields::connectionWasSuccessful) StartRoutine(DelayedCheck());
}

engine::Routine LastActiveGamePopup::DelayedCheck() {
  // The delay comes before the profile is read, which gives the profile and the table list time to
  // arrive; CheckActiveGame runs once and does not try again.
  co_await engine::WaitForSeconds{checkDelay};
  // The disconnect popup clears its flag however it goes away.
  co_await engine::WaitUntil{[] { return !StaticLinkingFields::disconnectReasonIsOnScreen; }};
  CheckActiveGame();
  co_return;
}

void LastActiveGamePopup::CheckActiveGame() {
  if (!profileScreen || !tablesScreen) return;
  const std::optional<std::string>& activeGame = profileScreen->LastActiveGameId();
  if (!activeGame || IsBlank(*activeGame)) return;
  const std::string id = *activeGame;
  const auto listed = tablesScreen->Tables().find(id);
  if (listed != tablesScreen->Tables().end()) {
    UpdateAndShowPopup(listed->second);
    return;
  }
  // The popup may be destroyed with its scene before the read ends; the weak handle then drops the
  // result.
  tablesScreen->FetchTable(id).ContinueWithOnMainThread([self = engine::Ref<LastActiveGamePopup>(this)](const tasks::Task<backend::Document>& read) {
    if (self) self->OnTableFetched(read);
  });
}

void LastActiveGamePopup::OnTableFetched(const tasks::Task<backend::Document>& read) {
  if (!read.IsCompletedSuccessfully()) {
    engine::Log::Error("Last active table read failed: " + (read.IsFaulted() ? read.Error() : std::string("canceled")));
    return;
  }
  UpdateAndShowPopup(TablesScreen::RecordOf(read.Result()));
}

void LastActiveGamePopup::UpdateAndShowPopup(const TablesScreen::TableRecord& record) {
  // A null record or a table in any status but Active gives no offer, and the popup stays hidden.
  if (record == nullptr || record->Status != TableStatus::Active) return;
  shownTableId = record->Id;
  // Kept with the id before the popup shows, since the confirm button joins with exactly these
  // two.
  shownTable = record;
  if (popup) popup->Show();
}

void LastActiveGamePopup::ConfirmButtonClicked() {
  if (popup) popup->Hide();
  if (tablesScreen) tablesScreen->ConnectToTable(shownTableId, shownTable);
}
