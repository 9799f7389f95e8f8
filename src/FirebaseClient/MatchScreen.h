#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "FirebaseClient/FirebaseObjects.h"
#include "FirebaseClient/MatchHistory/MatchHistoryView.h"
#include "backend/CollectionRef.h"
#include "backend/Documents.h"
#include "backend/QueryResult.h"
#include "backend/UserSession.h"
#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Ref.h"
#include "tasks/Task.h"
#include "ui/Button.h"
#include "ui/Slider.h"
#include "ui/Text.h"

class TablesScreen;

// The match history: pages through the signed-in user's matches of the last day, newest first,
// lets him pick one with the slider, and shows it with its players' nicknames and avatars, its
// start and end and its table's name. Reads on demand only; never writes. Main thread only.
class MatchScreen : public engine::Component {
 public:
  static constexpr const char* MatchesCollection = "matches";
  static constexpr const char* UsersCollection = "users";
  static constexpr const char* TablesCollection = "tables";
  static constexpr const char* StatesCollection = "states";
  static constexpr const char* EditableDataField = "editable";
  static constexpr const char* PlayersField = "players";

  // Scene data.
  engine::Ref<TablesScreen> tablesScreen;
  engine::Ref<ui::Text> tableName;
  engine::Ref<ui::Slider> matchSlider;
  engine::Ref<ui::Text> minMatchText;
  engine::Ref<ui::Text> maxMatchText;
  engine::Ref<ui::Text> selectedMatchText;
  engine::Ref<ui::Text> startTimeText;
  engine::Ref<ui::Text> endTimeText;
  engine::Ref<MatchHistoryView> matchHistoryView;
  engine::Ref<ui::Button> fetchButton;
  int maxFetchPageCount = 10;

  // Asks for the next page (the fetch button; also when the screen is first shown).
  void Fetch();
  // The slider's value: selects the match at the nearest index (halves to even).
  void OnMatchSelected(float floatIndex);

  const std::vector<MatchHistory>& loadedMatches() const { return matchHistories; }
  bool isFetching() const { return isFetchingMatches; }
  // The selection shown last, -1 before the first.
  int shownMatchIndex() const { return shownIndex; }

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDestroy() override;

 private:
  void OnFirebaseInitialized(bool success);
  void BeginFirstFetch();
  void OnPage(const tasks::Task<backend::QueryResult>& page);
  void ShowMatchHistory(int index);
  void OnUsersRead(unsigned selection, const MatchHistory& match, const std::vector<std::string>& readIds,
                   const tasks::Task<std::vector<backend::Document>>& reads);
  void OnTableRead(unsigned selection, const tasks::Task<backend::Document>& read);
  tasks::Task<std::vector<backend::Document>> FetchMissingUsers(const std::vector<std::string>& players, std::vector<std::string>& readIds) const;
  void ShowTableName(const BaseTableSetup* record);
  void UnlockSlider();

  std::vector<MatchHistory> matchHistories;
  std::unordered_map<std::string, UserEditableData> cachedUsersData;
  bool isFetchingMatches = false;
  bool canFetchMoreMatches = false;
  std::chrono::system_clock::time_point lastMatchTime{};
  std::optional<std::string> lastMatchId;
  std::optional<backend::CollectionRef> matchesCollection;
  std::optional<backend::CollectionRef> usersCollection;
  std::shared_ptr<backend::UserSession> user;
  backend::Documents* db = nullptr;
  // Every selection has its own number; a continuation of an older one is dropped.
  unsigned selectionGeneration = 0;
  int shownIndex = -1;
  engine::EventToken initializedToken = 0;
  engine::EventToken firstFetchToken = 0;
};
