#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "FirebaseClient/MatchScreen.h"
#include "LobbyTestSupport.h"
#include "backend/Timestamp.h"
#include "ui/Button.h"
#include "ui/Slider.h"

namespace {

using lobbytest::LobbyTest;
using Ids = std::vector<std::string>;

class MatchScreenTest : public LobbyTest {
 protected:
  void SetUp() override {
    LobbyTest::SetUp();
    // The screen's day is the engine's wall clock; the store's clock is the same one.
    runtime.clock().SetWallClock([this] { return clock.Now(); });
    WriteUser("bob", "Боб", 2);
    WriteUser("carl", "Карл", 1);
  }

  void WriteUser(const std::string& id, const std::string& nickname, int avatar) {
    ExpectOk(service->documents().DocAt("users/" + id + "/states/editable").Set({{"type", "editable"}, {"nickname", nickname}, {"avatar", avatar}}));
    ExpectOk(service->documents().DocAt("users/" + id + "/states/readonly").Set({{"balance", 100}}));
  }
  // A match that started `ageMicros` before now; ids sort like their names.
  void WriteMatch(const std::string& id, std::int64_t ageMicros, Ids players, const std::string& tableId = "t1") {
    MatchHistory match;
    match.id = id;
    match.tableId = tableId;
    match.gameMode = TableGameMode::Poker36;
    match.startTime = clock.Now() - std::chrono::microseconds(ageMicros);
    match.endTime = match.startTime + std::chrono::seconds(90);
    match.players = std::move(players);
    match.history = {{0, MatchActionEnum::BalanceValue, 500}, {0, MatchActionEnum::PokerAnteBank, 10}};
    ExpectOk(service->documents().Collection("matches").Doc(id).Set(backend::ToFields(match)));
  }

  void BuildHistory(int pageSize = 10) {
    engine::Instantiate([this, pageSize](engine::GameObject& root) {
      root.AddComponent<ui::Canvas>();
      auto& texts = root.CreateChild("Texts");
      const auto label = [&texts](const char* name) { return &texts.CreateChild(name).AddComponent<ui::Text>(); };
      engine::GameObject& viewObject = root.CreateChild("View");
      view = &viewObject.AddComponent<MatchHistoryView>();
      view->entriesParent = &viewObject.CreateChild("Entries");
      view->entryTemplate = [](engine::GameObject& entryRoot) {
        auto& gui = entryRoot.AddComponent<MatchHistoryEntryGUI>();
        gui.playerNameText = &entryRoot.CreateChild("Name").AddComponent<ui::Text>();
        gui.actionText = &entryRoot.CreateChild("Text").AddComponent<ui::Text>();
        gui.localPlayerShowName = "Ви";
      };
      history = &root.AddComponent<MatchScreen>();
      history->tablesScreen = screen;
      history->tableName = label("Table");
      history->minMatchText = label("Min");
      history->maxMatchText = label("Max");
      history->selectedMatchText = label("Selected");
      history->startTimeText = label("Start");
      history->endTimeText = label("End");
      history->matchHistoryView = view;
      slider = &root.CreateChild("Slider").AddComponent<ui::Slider>();
      slider->onValueChanged.Add([screen = history](float value) { screen->OnMatchSelected(value); });
      history->matchSlider = slider;
      button = &root.CreateChild("More").AddComponent<ui::Button>();
      button->onClick.Add([screen = history] { screen->Fetch(); });
      history->fetchButton = button;
      history->maxFetchPageCount = pageSize;
    });
  }
  bool WaitIdle() {
    return PumpUntil([&] { return !history->isFetching() && slider->interactable(); });
  }
  Ids Loaded() const {
    Ids ids;
    for (const auto& match : history->loadedMatches()) ids.push_back(match.id);
    return ids;
  }
  std::vector<std::string> ShownNames() const {
    std::vector<std::string> names;
    for (const auto& entry : view->entries()) names.push_back(entry->playerNameText->text());
    return names;
  }

  MatchScreen* history = nullptr;
  MatchHistoryView* view = nullptr;
  ui::Slider* slider = nullptr;
  ui::Button* button = nullptr;
};

TEST_F(MatchScreenTest, PagesThroughTheDaysMatchesNewestFirstAcrossTiesWithoutLosingOne) {
  // 23 of the user's matches: pairs share a start time (down to the microsecond) across the
  // page boundaries, others differ by one microsecond; older ones and other users' are not his.
  Ids expected;
  for (int i = 0; i < 23; ++i) {
    const std::int64_t age = 1'000'000 + (i / 2) * 1;  // m00 and m01 tie, m02 and m03 tie, ...
    const std::string id = "m" + std::string(i < 10 ? "0" : "") + std::to_string(i);
    WriteMatch(id, age, {"bob", userId});
  }
  WriteMatch("old", std::int64_t{25} * 3600 * 1'000'000, {userId, "bob"});
  WriteMatch("theirs", 10, {"bob", "carl"});
  // Newest first; equal start times by id, descending.
  for (int pair = 0; pair < 12; ++pair) {
    for (int i = std::min(2 * pair + 1, 22); i >= 2 * pair; --i) expected.push_back("m" + std::string(i < 10 ? "0" : "") + std::to_string(i));
  }

  Write(Table("t1", 1));
  BuildLobby();
  BuildHistory();
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(Loaded(), Ids(expected.begin(), expected.begin() + 10));
  EXPECT_EQ(history->minMatchText->text(), "1");
  EXPECT_EQ(history->maxMatchText->text(), "10");
  EXPECT_EQ(slider->maxValue(), 9);
  EXPECT_EQ(history->shownMatchIndex(), 0);
  EXPECT_TRUE(button->interactable());

  ASSERT_TRUE(button->Click());
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(history->shownMatchIndex(), 9);  // the last match of the earlier pages
  EXPECT_EQ(history->selectedMatchText->text(), "10");
  ASSERT_TRUE(button->Click());
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(Loaded(), expected);
  EXPECT_EQ(history->maxMatchText->text(), "23");
  EXPECT_EQ(history->shownMatchIndex(), 19);
  EXPECT_FALSE(button->interactable());

  // Shown again, the screen keeps what it has and asks nothing.
  history->gameObject().SetActive(false);
  history->gameObject().SetActive(true);
  EXPECT_FALSE(history->isFetching());
  EXPECT_EQ(Loaded().size(), 23u);
}

TEST_F(MatchScreenTest, ADayWithoutMatchesShowsZeroAndAnEmptyPageAfterAFullOneSelectsTheLastAgain) {
  BuildHistory();
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(history->minMatchText->text(), "0");
  EXPECT_EQ(history->maxMatchText->text(), "0");
  EXPECT_EQ(slider->maxValue(), 0);
  EXPECT_EQ(history->shownMatchIndex(), -1);
  EXPECT_FALSE(button->interactable());
  engine::Destroy(history->gameObject());

  for (int i = 0; i < 4; ++i) WriteMatch("m" + std::to_string(i), 1000 + i, {userId});
  BuildHistory(4);
  ASSERT_TRUE(WaitIdle());
  EXPECT_TRUE(button->interactable());
  ASSERT_TRUE(button->Click());
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(Loaded().size(), 4u);
  EXPECT_FALSE(button->interactable());
  EXPECT_EQ(history->shownMatchIndex(), 3);
}

TEST_F(MatchScreenTest, AFailedPageKeepsWhatWasLoadedAndTheButtonAsksForTheSamePageAgain) {
  for (int i = 0; i < 6; ++i) WriteMatch("m" + std::to_string(i), 1000 + i, {userId});
  BuildHistory(3);
  ASSERT_TRUE(WaitIdle());
  storageControl->queriesToFail = 1;
  ASSERT_TRUE(button->Click());
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(Loaded(), (Ids{"m0", "m1", "m2"}));
  EXPECT_TRUE(log.Contains("Match history read failed", engine::LogLevel::Error));
  ASSERT_TRUE(button->interactable());
  ASSERT_TRUE(button->Click());
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(Loaded(), (Ids{"m0", "m1", "m2", "m3", "m4", "m5"}));
}

TEST_F(MatchScreenTest, ASelectionShowsItsPlayersAndTableAndOnlyTheLatestSelectionIsShown) {
  WriteMatch("m0", 3000, {userId, "bob"}, "listed");
  WriteMatch("m1", 2000, {"carl", userId, "nobody"}, "unlisted");
  WriteMatch("m2", 1000, {"bob", "carl"}, "gone");  // not the user's: never loaded
  Write(Table("listed", 1));
  // A table the lobby does not list (no game it knows): its name is read on demand.
  WriteFields("unlisted", {{"Id", "unlisted"}, {"Name", "Закритий"}, {"Mode", 0}, {"Status", 4}});
  BuildLobby();
  ASSERT_TRUE(PumpUntil([&] { return screen->firstFetchCompleted(); }));
  BuildHistory();
  ASSERT_TRUE(WaitIdle());
  ASSERT_EQ(Loaded(), (Ids{"m1", "m0"}));
  // m1: carl, the user, and a player without a record.
  EXPECT_EQ(ShownNames(), (Ids{"Карл", "Ви", "Невідомий гравець", "Карл"}));  // the ante is carl's
  EXPECT_EQ(history->tableName->text(), "Закритий");
  EXPECT_EQ(history->startTimeText->text().rfind("Час початку: ", 0), 0u);

  // Halves go to the even index; a value below -0.5 selects nothing.
  slider->SetValue(0.5f);
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(history->shownMatchIndex(), 0);
  history->OnMatchSelected(1.4f);
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(history->shownMatchIndex(), 1);
  EXPECT_EQ(ShownNames(), (Ids{"Ви", "Боб", "Ви"}));
  EXPECT_EQ(history->tableName->text(), "Стіл listed");
  history->OnMatchSelected(-0.6f);
  EXPECT_TRUE(slider->interactable());
  EXPECT_EQ(history->shownMatchIndex(), 1);

  // Two selections in a row: the first one's reads come back after the second began and are
  // dropped, so the view ends with the second match.
  history->OnMatchSelected(0);
  history->OnMatchSelected(1);
  EXPECT_FALSE(slider->interactable());
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(ShownNames(), (Ids{"Ви", "Боб", "Ви"}));
  EXPECT_EQ(history->tableName->text(), "Стіл listed");
}

TEST_F(MatchScreenTest, FailedPlayerReadsUnlockTheSliderAndOtherUsersDocumentsStayUnreadable) {
  WriteMatch("bad", 1000, {userId, "a/b"});
  BuildHistory();
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(Loaded(), Ids{"bad"});
  EXPECT_TRUE(log.Contains("Match history players read failed", engine::LogLevel::Error));
  EXPECT_TRUE(slider->interactable());
  EXPECT_TRUE(view->entries().empty());

  // What the screen reads is the user's own; the same client cannot read another user's.
  WriteMatch("theirs", 500, {"bob", "carl"});
  backend::Documents& db = *FirebaseIntegration::Db();
  ExpectError(db.Collection("matches").Doc("theirs").Get(), backend::ErrorCode::PermissionDenied);
  ExpectError(db.Collection("matches").ArrayContains("players", "bob").Get(), backend::ErrorCode::PermissionDenied);
  ExpectError(db.DocAt("users/bob/states/readonly").Get(), backend::ErrorCode::PermissionDenied);
  ExpectOk(db.DocAt("users/bob/states/editable").Get());
}

TEST_F(MatchScreenTest, WithoutASignedInUserNothingIsAskedAndLateResultsOfAGoneScreenAreDropped) {
  WriteMatch("m0", 1000, {userId});
  BuildHistory();
  engine::Destroy(history->gameObject());  // its first page is on the way
  Settle();
  EXPECT_FALSE(log.Contains("Match history", engine::LogLevel::Error));

  FirebaseIntegration::Auth()->SignOut();
  ASSERT_TRUE(PumpUntil([] { return FirebaseIntegration::User() == nullptr; }));
  BuildHistory();
  EXPECT_FALSE(history->isFetching());
  EXPECT_TRUE(log.Contains("Match history has no signed-in user to read for", engine::LogLevel::Error));
  ASSERT_TRUE(PumpUntil([&] { return signInLoads == 1; }));  // and back to the sign-in screen
}

}  // namespace
