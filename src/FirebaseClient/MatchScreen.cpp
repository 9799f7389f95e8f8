/*
 * Loads the user's recent matches a page at a time and shows the selected one through a chain of
 * asynchronous steps. Fetch starts a query, OnPage appends its matches and selects one,
 * ShowMatchHistory reads the players not yet cached, OnUsersRead fills the view, and OnTableRead
 * supplies the table's name when it is not already listed. OnFirebaseInitialized must have set db,
 * user and matchesCollection before Fetch can query. selectionGeneration ties the later steps to
 * the latest selection.
 */
#include "FirebaseClient/MatchScreen.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "Core/DeviceCulture.h"
#include "FirebaseClient/FirebaseIntegration.h"
#include "FirebaseClient/MatchHistory/MatchHistoryUsersFetcher.h"
#include "FirebaseClient/TablesScreen.h"
#include "backend/Timestamp.h"
#include "engine/Log.h"
#include "engine/Time.h"

void MatchScreen::Awake() {
  // The callback holds a Ref and tests it, as the screen may be gone when initialization finishes.
  initializedToken = FirebaseIntegration::AddOnInitialized([self = engine::Ref<MatchScreen>(this)](bool success) {
    if (self) self->OnFirebaseInitialized(success);
  });
}

void MatchScreen::OnDestroy() {
  FirebaseIntegration::RemoveOnInitialized(initializedToken);
  FirebaseIntegration::RemoveOnInitialized(firstFetchToken);
}

void MatchScreen::OnFirebaseInitialized(bool success) {
  if (!success || FirebaseIntegration::User() == nullptr || FirebaseIntegration::Db() == nullptr) {
    FirebaseIntegration::LoadAuthScene();
    return;
  }
  db = FirebaseIntegration::Db();
  user = FirebaseIntegration::User();
  matchesCollection = db->Collection(MatchesCollection);
  usersCollection = db->Collection(UsersCollection);
  if (tableName) tableName->SetText("");
  if (matchSlider) {
    matchSlider->SetValueWithoutNotify(0);
    matchSlider->SetMaxValue(0);
    matchSlider->SetMinValue(0);
  }
}

void MatchScreen::OnEnable() {
  // Set once a page has been read, so showing the screen again keeps the loaded matches; after a
  // failed first page it is still unset and the fetch is tried again.
  if (lastMatchId) return;
  if (FirebaseIntegration::IsInitialized()) {
    BeginFirstFetch();
    return;
  }
  // Enabling the screen twice before initialization would otherwise leave two waiting callbacks.
  FirebaseIntegration::RemoveOnInitialized(firstFetchToken);
  firstFetchToken = FirebaseIntegration::AddOnInitialized([self = engine::Ref<MatchScreen>(this)](bool success) {
    if (self && success) self->BeginFirstFetch();
  });
}

void MatchScreen::BeginFirstFetch() {
  canFetchMoreMatches = true;
  Fetch();
}

void MatchScreen::Fetch() {
  if (isFetchingMatches || !canFetchMoreMatches) return;
  if (user == nullptr || !matchesCollection) {
    engine::Log::Error("Match history has no signed-in user to read for");
    return;
  }
  if (fetchButton) fetchButton->SetInteractable(false);
  isFetchingMatches = true;
  // Cleared until OnPage knows whether another page may exist; a failed read sets it back.
  canFetchMoreMatches = false;
  const auto dayAgo = engine::Time::UtcNow() - std::chrono::hours(24);
  // The order by id settles equal start times, giving the cursor below one definite position.
  backend::Query query = matchesCollection->ArrayContains(PlayersField, user->userId())
                             .GreaterThan("startTime", backend::Timestamp::FromTimePoint(dayAgo))
                             .OrderBy("startTime", backend::Direction::Descending)
                             .OrderById(backend::Direction::Descending)
                             .Limit(static_cast<std::size_t>(std::max(maxFetchPageCount, 1)));
  // The cursor lists its values in the order of the query's two sort keys, start time and then id.
  if (lastMatchId) query = query.StartAfter({backend::Timestamp::FromTimePoint(lastMatchTime), *lastMatchId});
  query.Get().ContinueWithOnMainThread([self = engine::Ref<MatchScreen>(this)](const tasks::Task<backend::QueryResult>& page) {
    if (self) self->OnPage(page);
  });
}

void MatchScreen::OnPage(const tasks::Task<backend::QueryResult>& page) {
  isFetchingMatches = false;
  if (!page.IsCompletedSuccessfully()) {
    if (fetchButton) fetchButton->SetInteractable(true);
    canFetchMoreMatches = true;
    engine::Log::Error("Match history read failed: " + (page.IsFaulted() ? page.Error() : std::string("canceled")));
    return;
  }
  // Taken before the append, so it marks where the new page begins.
  const int previous = static_cast<int>(matchHistories.size());
  const auto& documents = page.Result().documents;
  for (const backend::Document& document : documents) {
    auto match = document.ToRecord<MatchHistory>();
    if (!match) continue;
    // The query pages by document id; the record's own copy of it must agree.
    match->id = document.id();
    matchHistories.push_back(std::move(*match));
  }
  // A full page suggests there may be more. Documents are counted, not converted records, so a
  // skipped record does not make a page look short.
  if (static_cast<int>(documents.size()) == maxFetchPageCount && !matchHistories.empty()) {
    if (fetchButton) fetchButton->SetInteractable(true);
    canFetchMoreMatches = true;
    lastMatchTime = matchHistories.back().startTime;
    lastMatchId = matchHistories.back().id;
  } else {
    // Having a value at all tells OnEnable that reading is done; canFetchMoreMatches stays false
    // here, so Fetch returns before using it as a cursor.
    lastMatchId = std::string();
  }

  const int count = static_cast<int>(matchHistories.size());
  if (matchSlider) {
    matchSlider->SetMinValue(0);
    matchSlider->SetMaxValue(static_cast<float>(std::max(count - 1, 0)));
  }
  if (minMatchText) minMatchText->SetText(count == 0 ? "0" : "1");
  if (maxMatchText) maxMatchText->SetText(std::to_string(count));
  if (count > 0) {
    // Stays on the last match that was already loaded: with 10 before and 20 now the index is 9,
    // next to the first new one; on the first page -1 is raised to 0.
    const int index = std::clamp(previous - 1, 0, count - 1);
    if (matchSlider) matchSlider->SetValue(static_cast<float>(index));
    ShowMatchHistory(index);
  }
}

void MatchScreen::OnMatchSelected(float floatIndex) {
  const float rounded = std::nearbyint(floatIndex);  // halves go to the even neighbour
  // Written as a negation so that NaN is refused too.
  if (!(rounded >= 0) || rounded >= static_cast<float>(matchHistories.size())) return;
  ShowMatchHistory(static_cast<int>(rounded));
}

tasks::Task<std::vector<backend::Document>> MatchScreen::FetchMissingUsers(const std::vector<std::string>& players,
                                                                           std::vector<std::string>& readIds) const {
  readIds.clear();
  for (const std::string& id : players) {
    // An id repeated in players is read once; the order of readIds is the order in which the
    // documents come back.
    if (!cachedUsersData.contains(id) && std::find(readIds.begin(), readIds.end(), id) == readIds.end()) readIds.push_back(id);
  }
  return MatchHistoryUsersFetcher::ReadEditableDocuments(*db, readIds);
}

void MatchScreen::ShowMatchHistory(int index) {
  if (index < 0 || index >= static_cast<int>(matchHistories.size()) || db == nullptr) {
    // No read starts on this path, so no continuation would unlock the slider later.
    UnlockSlider();
    return;
  }
  shownIndex = index;
  // Locked until this selection is shown (or has failed), whoever made it.
  if (matchSlider) matchSlider->SetInteractable(false);
  if (selectedMatchText) selectedMatchText->SetText(std::to_string(index + 1));
  const MatchHistory& match = matchHistories[static_cast<std::size_t>(index)];
  if (startTimeText) startTimeText->SetText("Час початку: " + DeviceCulture::Current().FormatDateTime(match.startTime));
  if (endTimeText) endTimeText->SetText("Час завершення: " + DeviceCulture::Current().FormatDateTime(match.endTime));

  // From here on, continuations of earlier selections see a different number and stop.
  const unsigned selection = ++selectionGeneration;
  std::vector<std::string> readIds;
  // The continuation copies match and readIds: a page that arrives meanwhile may grow
  // matchHistories and move its elements, and readIds is local.
  FetchMissingUsers(match.players, readIds)
      .ContinueWithOnMainThread([self = engine::Ref<MatchScreen>(this), selection, match, readIds](const tasks::Task<std::vector<backend::Document>>& reads) {
        if (self) self->OnUsersRead(selection, match, readIds, reads);
      });
}

void MatchScreen::OnUsersRead(unsigned selection, const MatchHistory& match, const std::vector<std::string>& readIds,
                              const tasks::Task<std::vector<backend::Document>>& reads) {
  // The slider is left alone here, since its lock now belongs to the newer selection.
  if (selection != selectionGeneration) return;
  // An exception thrown in here would otherwise leave the slider locked.
  try {
    if (!reads.IsCompletedSuccessfully()) {
      UnlockSlider();
      engine::Log::Error("Match history players read failed: " + (reads.IsFaulted() ? reads.Error() : std::string("canceled")));
      return;
    }
    const auto& documents = reads.Result();
    for (std::size_t i = 0; i < readIds.size() && i < documents.size(); ++i) {
      // Players without a record are not cached, so a later selection asks for them again.
      if (auto record = documents[i].ToRecord<UserEditableData>()) cachedUsersData.try_emplace(readIds[i], std::move(*record));
    }
    std::vector<std::optional<UserEditableData>> usersData;
    usersData.reserve(match.players.size());
    int localPlayerIndex = -1;
    for (std::size_t p = 0; p < match.players.size(); ++p) {
      const auto cached = cachedUsersData.find(match.players[p]);
      // An empty place for a missing record keeps the positions equal to the history's user
      // indexes.
      usersData.push_back(cached != cachedUsersData.end() ? std::optional<UserEditableData>(cached->second) : std::nullopt);
      if (localPlayerIndex < 0 && user != nullptr && match.players[p] == user->userId()) localPlayerIndex = static_cast<int>(p);
    }
    if (matchHistoryView) matchHistoryView->SetMatchHistory(match, usersData, localPlayerIndex);

    if (const BaseTableSetup* listed = tablesScreen ? tablesScreen->FindTable(match.tableId) : nullptr) {
      UnlockSlider();
      ShowTableName(listed);
      return;
    }
    if (!tablesScreen) {
      UnlockSlider();
      ShowTableName(nullptr);
      return;
    }
    // The slider stays locked during this read; OnTableRead frees it.
    tablesScreen->FetchTable(match.tableId).ContinueWithOnMainThread([self = engine::Ref<MatchScreen>(this), selection](const tasks::Task<backend::Document>& read) {
      if (self) self->OnTableRead(selection, read);
    });
  } catch (const std::exception& error) {
    UnlockSlider();
    engine::Log::Error(std::string("Match history could not be shown: ") + error.what());
  }
}

void MatchScreen::OnTableRead(unsigned selection, const tasks::Task<backend::Document>& read) {
  if (selection != selectionGeneration) return;
  UnlockSlider();
  if (!read.IsCompletedSuccessfully()) {
    if (tableName) tableName->SetText("");
    engine::Log::Error("Match history table read failed: " + (read.IsFaulted() ? read.Error() : std::string("canceled")));
    return;
  }
  const auto record = read.Result().ToRecord<BaseTableSetup>();
  ShowTableName(record ? &*record : nullptr);
}

void MatchScreen::ShowTableName(const BaseTableSetup* record) {
  if (tableName) tableName->SetText(record != nullptr ? record->Name : std::string());
}

void MatchScreen::UnlockSlider() {
  if (matchSlider) matchSlider->SetInteractable(true);
}
