#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LobbyTestSupport.h"

namespace {

using engine::LogLevel;
using lobbytest::LobbyTest;
using Ids = std::vector<std::string>;

struct EventLog {
  std::vector<std::string> changed, removed;
};

TEST_F(LobbyTest, ListsActiveTablesPerModeInOrderAndFollowsEveryKindOfChange) {
  Write(Table("a", 5));
  Write(Table("b", 3));
  Write(Table("c", 1));
  Write(Table("d", 2, TableGameMode::Poker21));
  Write(Table("e", 4, TableGameMode::Poker36, TableStatus::Initiating));
  BuildLobby();
  int firstFetch = 0;
  std::size_t listedAtFirstFetch = 0;
  screen->AddOnFirstFetchCompleted([&] {
    ++firstFetch;
    listedAtFirstFetch = screen->Tables().size();
  });
  EventLog events;
  screen->OnSetupChanged.Add([&](const std::string& id) { events.changed.push_back(id); });
  screen->OnSetupRemoved.Add([&](const std::string& id) {
    events.removed.push_back(id);
    EXPECT_NE(screen->FindTable(id), nullptr);  // still there while the event is raised
  });

  ASSERT_TRUE(WaitForList(list36, {"a", "b", "c"}));
  EXPECT_EQ(IdsOf(list21), Ids{"d"});
  EXPECT_EQ(firstFetch, 1);
  EXPECT_EQ(listedAtFirstFetch, 5u);  // called after every change of the first snapshot
  ASSERT_NE(screen->FindTable("e"), nullptr);  // kept without an entry
  EXPECT_EQ(screen->FindEntry("e"), nullptr);
  int late = 0;
  EXPECT_EQ(screen->AddOnFirstFetchCompleted([&] { ++late; }), 0u);
  EXPECT_EQ(late, 1);

  // New tables go after every table of a higher or equal Order.
  Write(Table("n3", 3));
  ASSERT_TRUE(WaitForList(list36, {"a", "b", "n3", "c"}));
  Write(Table("n1", 1));
  Write(Table("n9", 9));
  ASSERT_TRUE(WaitForList(list36, {"n9", "a", "b", "n3", "c", "n1"}));

  // A change that keeps the Order refreshes in place and is announced.
  PokerTableSetup b = Table("b", 3);
  b.PlayersCount = 4;
  Write(b);
  ASSERT_TRUE(PumpUntil([&] { return screen->FindTable("b")->PlayersCount == 4; }));
  EXPECT_EQ(IdsOf(list36), (Ids{"n9", "a", "b", "n3", "c", "n1"}));
  EXPECT_EQ(events.changed, Ids{"b"});
  EXPECT_EQ(screen->FindEntry("b")->playerCount->countText->text(), "4/6");
  EXPECT_EQ(screen->FindEntry("b")->baseTableSetup.get(), screen->FindTable("b"));

  // An Order that rose moves the entry up; one that fell moves it down.
  Write(Table("c", 7));
  ASSERT_TRUE(WaitForList(list36, {"n9", "c", "a", "b", "n3", "n1"}));
  Write(Table("a", 0));
  ASSERT_TRUE(WaitForList(list36, {"n9", "c", "b", "n3", "n1", "a"}));

  // Initiating -> Active makes the entry, without an event; Active -> Terminating takes it away.
  events.changed.clear();
  Write(Table("e", 4));
  ASSERT_TRUE(WaitForList(list36, {"n9", "c", "e", "b", "n3", "n1", "a"}));
  EXPECT_TRUE(events.changed.empty());
  Write(Table("c", 7, TableGameMode::Poker36, TableStatus::Terminating));
  ASSERT_TRUE(WaitForList(list36, {"n9", "e", "b", "n3", "n1", "a"}));
  EXPECT_EQ(events.changed, Ids{"c"});
  ASSERT_NE(screen->FindTable("c"), nullptr);
  EXPECT_EQ(screen->FindTable("c")->Status, TableStatus::Terminating);

  // A removal is announced only for a listed table; either way the record goes.
  Remove("c");
  Remove("d");
  ASSERT_TRUE(PumpUntil([&] { return screen->FindTable("d") == nullptr && screen->FindTable("c") == nullptr; }));
  EXPECT_EQ(events.removed, Ids{"d"});
  EXPECT_TRUE(IdsOf(list21).empty());
  EXPECT_EQ(firstFetch, 1);
}

TEST_F(LobbyTest, UnreadableDocumentsAreLoggedAndNeverListedAndABadChangeKeepsTheOldRecord) {
  WriteFields("nomode", {{"Name", "x"}, {"Status", 2}});
  WriteFields("zero", {{"Mode", 0}, {"Status", 2}});
  WriteFields("three", {{"Mode", 3}, {"Status", 2}});
  Write(Table("good", 1));
  BuildLobby();
  ASSERT_TRUE(WaitForList(list36, {"good"}));
  EXPECT_TRUE(log.Contains("Table gameMode not found: nomode", LogLevel::Error));
  EXPECT_TRUE(log.Contains("Table gameMode not supported: None", LogLevel::Warning));
  EXPECT_TRUE(log.Contains("Table gameMode not supported: 3", LogLevel::Warning));
  EXPECT_EQ(screen->Tables().size(), 1u);

  WriteFields("good", {{"Name", "lost its mode"}, {"Status", 2}});
  ASSERT_TRUE(PumpUntil([&] { return log.Count("Table gameMode not found: good") == 1; }));
  EXPECT_EQ(screen->FindTable("good")->Name, "Стіл good");
  EXPECT_EQ(IdsOf(list36), Ids{"good"});

  // A table that changes its game moves to the other list.
  Write(Table("good", 1, TableGameMode::Poker21));
  ASSERT_TRUE(WaitForList(list21, {"good"}));
  EXPECT_TRUE(IdsOf(list36).empty());
}

TEST_F(LobbyTest, ATableIsListedOnlyWhileItsServersLeaseIsLive) {
  auto clock = std::make_shared<std::chrono::system_clock::time_point>(std::chrono::system_clock::now());
  auto& now = *clock;
  runtime.clock().SetWallClock([clock] { return *clock; });
  WriteLiveServer("s2", std::chrono::minutes(10));
  PokerTableSetup onS2 = Table("u", 2);
  onS2.GameServerId = "s2";
  PokerTableSetup unregistered = Table("v", 1);
  unregistered.GameServerId = "never-started";
  Write(Table("t", 3));
  Write(onS2);
  Write(unregistered);
  BuildLobby();
  EventLog events;
  screen->OnSetupChanged.Add([&](const std::string& id) { events.changed.push_back(id); });
  ASSERT_TRUE(WaitForList(list36, {"t", "u"}));

  // No document changes when a holder stops renewing: the next check unlists its tables.
  now += std::chrono::minutes(11);
  ASSERT_TRUE(WaitForList(list36, {"t"}));
  EXPECT_EQ(events.changed, Ids{"u"});
  ASSERT_NE(screen->FindTable("u"), nullptr);  // kept without an entry

  // A renewed (or newly claimed) lease lists them again; a server record that goes, unlists.
  WriteLiveServer("s2", std::chrono::minutes(20));
  ASSERT_TRUE(WaitForList(list36, {"t", "u"}));
  ExpectOk(service->documents().Collection("servers").Doc("s2").Delete());
  ASSERT_TRUE(WaitForList(list36, {"t"}));
}

TEST_F(LobbyTest, AnEmptyCollectionStillCompletesTheFirstFetch) {
  BuildLobby();
  int firstFetch = 0;
  screen->AddOnFirstFetchCompleted([&] { ++firstFetch; });
  ASSERT_TRUE(PumpUntil([&] { return screen->firstFetchCompleted(); }));
  EXPECT_EQ(firstFetch, 1);
  EXPECT_TRUE(screen->Tables().empty());
}

TEST_F(LobbyTest, AFaultedListenerIsAttachedAgainAndTablesRemovedMeanwhileGo) {
  Write(Table("a", 2));
  Write(Table("b", 1));
  BuildLobby();
  ASSERT_TRUE(WaitForList(list36, {"a", "b"}));
  EventLog events;
  screen->OnSetupRemoved.Add([&](const std::string& id) { events.removed.push_back(id); });

  // The query that would report the removal fails; the new listener finds the table gone.
  storageControl->queriesToFail = 1;
  Remove("b");
  ASSERT_TRUE(WaitForList(list36, {"a"}));
  EXPECT_TRUE(log.Contains("Listen failed: ", LogLevel::Error));
  EXPECT_EQ(events.removed, Ids{"b"});
  EXPECT_EQ(screen->FindTable("b"), nullptr);

  // The re-attached listener follows changes again, one entry per table.
  Write(Table("c", 3));
  ASSERT_TRUE(WaitForList(list36, {"c", "a"}));
}

TEST_F(LobbyTest, ModeMenusReplaceThePlayMenuAndTheLobbyReopensOnIt) {
  BuildLobby();
  screen->ShowGameModeMenu(menu36);
  EXPECT_FALSE(playMenu->activeSelf());
  EXPECT_TRUE(menu36->activeSelf());
  screen->ShowGameModeMenu(menu21);
  EXPECT_FALSE(menu36->activeSelf());
  EXPECT_TRUE(menu21->activeSelf());
  screen->gameObject().SetActive(false);
  EXPECT_TRUE(playMenu->activeSelf());
  EXPECT_FALSE(menu21->activeSelf());
  screen->gameObject().SetActive(true);
  screen->ReturnToPlayMenu();
  EXPECT_TRUE(playMenu->activeSelf());
}

}  // namespace
