// The lobby and the match history in the real main scene, driven through the input router and
// drawn with the software renderer (PNG artifacts under <build>/test-artifacts/screens): a list
// of more than thirty tables that scrolls and keeps every text inside its row, the details
// window, a page of the history, and the offer of the last active table.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "Client/DisconnectReasonPopup.h"
#include "Core/ClientConnectionArgs.h"
#include "Core/StaticLinkingFields.h"
#include "FirebaseClient/LastActiveGamePopup.h"
#include "FirebaseClient/MatchScreen.h"
#include "FirebaseClient/ProfileScreen.h"
#include "FirebaseClient/TabMemoryHelper.h"
#include "FirebaseClient/Tables/PokerTableInfoViewGUI.h"
#include "FirebaseClient/Tables/TableViewGUIBase.h"
#include "FirebaseClient/TablesScreen.h"
#include "ScreensFixture.h"
#include "backend/FieldWriter.h"
#include "ui/ScrollRect.h"

namespace {

using namespace std::chrono;


class LobbyScreensTest : public screenstest::ScreensTest {
 protected:
  void SetUp() override {
    ScreensTest::SetUp();
    runtime.clock().SetWallClock([this] { return now; });
    TabMemoryHelper::lastTab = 0;
  }
  void TearDown() override {
    TabMemoryHelper::lastTab = 0;
    ScreensTest::TearDown();
  }

  void SignedIn() {
    userId = MakeAccount("anna@example.com", "secret1");
    StartClient();
    SignInThroughScreen("anna@example.com", "secret1");
    ASSERT_TRUE(WaitForScene(ClientScenes::kOfflineScene));
  }
  TablesScreen& Lobby() { return Get<TablesScreen>("MainScene", kLobbyPlace); }

  // The tables' server s1, running: the lobby lists only the tables of a live server.
  void WriteServer() {
    GameServerData server;
    server.Id = "s1";
    server.IpAddress = "127.0.0.1";
    server.Port = 7777;
    server.Status = GameServerStatus::Active;
    server.LeaseHolder = "4242@screens-test";
    server.LeaseExpiresAt = system_clock::now() + hours(24 * 365 * 100);
    backend::Map fields = backend::ToFields(server);
    fields["CertSha256"] = "ab";
    ExpectOk(Service()->documents().Collection("servers").Doc("s1").Set(std::move(fields)));
  }
  void WriteTable(const std::string& id, const std::string& name, int order, int players, TableGameMode mode = TableGameMode::Poker36) {
    PokerTableSetup table = PokerTableSetup::ForNewTable();
    table.Id = id;
    table.Name = name;
    table.Mode = mode;
    table.Status = TableStatus::Active;
    table.Order = order;
    table.PlayersCount = players;
    table.ViewersCount = players / 2;
    table.Blind = 10 * (1 + order % 5);
    table.MinBuyIn = 100 * (1 + order % 5);
    table.MaxBuyIn = 1000 * (1 + order % 5);
    table.Commission = 250;
    table.GameServerId = "s1";
    table.TerminationTime = now + hours(3 + order) + minutes(order) + seconds(7);
    ExpectOk(Service()->documents().Collection("tables").Doc(id).Set(backend::ToFields(table)));
    WriteServer();
  }
  void WriteThirtyFourTables() {
    const char* names[] = {"Київ", "Львів", "Одеса", "Харків", "Дніпро", "Полтава", "Чернігів", "Вінниця", "Ужгород",
                           "Тернопіль", "Житомир", "Рівне", "Суми", "Черкаси", "Херсон", "Луцьк", "Кропивницький нічний"};
    for (int i = 0; i < 32; ++i) WriteTable("t" + std::to_string(i), std::string(names[i % 17]) + " " + std::to_string(i + 1), 40 - i, i % 7);
    WriteTable("n1", "Нічна сека", 5, 2, TableGameMode::Poker21);
    WriteTable("n2", "Швидка", 3, 5, TableGameMode::Poker21);
  }

  // The disconnect popup of the open main scene, once it is on screen (null before).
  const DisconnectReasonPopup* ShownDisconnectPopup() {
    engine::Scene* main = SceneNamed("MainScene");
    engine::GameObject* root = main != nullptr ? main->Find("DisconnectReason") : nullptr;
    const DisconnectReasonPopup* popup = root != nullptr ? root->GetComponent<DisconnectReasonPopup>() : nullptr;
    return popup != nullptr && popup->modalWindow && popup->modalWindow->isOn() ? popup : nullptr;
  }
  static constexpr const char* kServerFailureText = "На сервері сталася помилка. Спробуйте пізніше.";

  system_clock::time_point now = sys_days(year(2030) / 3 / 14) + hours(18);
  std::string userId;
  engine::LogCapture log;
};

TEST_F(LobbyScreensTest, AListOfMoreThanThirtyTablesScrollsAndKeepsEveryTextInsideItsRow) {
  WriteThirtyFourTables();
  SignedIn();
  ASSERT_TRUE(PumpUntil([&] { return Lobby().Tables().size() == 34 && Lobby().firstFetchCompleted(); }));
  Click(Object("MainScene", std::string(kLobbyPlace) + "/PlayMenu/Poker36"));
  engine::GameObject& list = Object("MainScene", std::string(kLobbyPlace) + "/Poker36Menu/Tables/List/Content");
  ASSERT_TRUE(list.activeInHierarchy());
  ASSERT_EQ(list.childCount(), 32u);
  Render("lobby-tables");

  // Every label of every row stands inside the row and its text fits its label.
  Layout();
  for (engine::GameObject* row : list.children()) {
    const engine::Rect r = row->transform().worldRect();
    for (const ui::Text* text : row->GetComponentsInChildren<ui::Text>()) {
      const engine::Rect t = text->transform().worldRect();
      const std::string where = text->gameObject().name() + " \"" + text->text() + "\"";
      EXPECT_GE(t.x, r.x - 0.5f) << where;
      EXPECT_LE(t.x + t.width, r.x + r.width + 0.5f) << where;
      EXPECT_GE(t.y, r.y - 0.5f) << where;
      EXPECT_LE(t.y + t.height, r.y + r.height + 0.5f) << where;
      EXPECT_LE(text->preferredWidth(), t.width + 0.5f) << where;
      EXPECT_LE(text->preferredHeight(), t.height + 0.5f) << where;
    }
  }

  EXPECT_THAT(LayoutProblemsWithin(Object("MainScene", std::string(kLobbyPlace) + "/Poker36Menu/Header")), testing::IsEmpty());

  // The wheel over the list moves it, down to its last row and no further.
  auto& scroll = Get<ui::ScrollRect>("MainScene", std::string(kLobbyPlace) + "/Poker36Menu/Tables/List");
  EXPECT_FLOAT_EQ(scroll.verticalNormalizedPosition(), 1);
  const engine::Vector2 over = CenterOf(scroll.gameObject());
  for (int i = 0; i < 60; ++i) router.Scroll(over, {0, -1});
  driver.Step();
  EXPECT_FLOAT_EQ(scroll.verticalNormalizedPosition(), 0);
  Layout();
  const engine::Rect view = scroll.transform().worldRect();
  const engine::Rect last = list.child(31).transform().worldRect();
  EXPECT_GE(last.y, view.y - 0.5f);
  EXPECT_LE(last.y, view.y + 40);
  Render("lobby-tables-scrolled");
}

TEST_F(LobbyScreensTest, TheDetailsWindowShowsTheRowThatWasClickedAndCloses) {
  WriteThirtyFourTables();
  SignedIn();
  ASSERT_TRUE(PumpUntil([&] { return Lobby().Tables().size() == 34 && Lobby().firstFetchCompleted(); }));
  // A list not shown yet holds its rows without their labels; opening it makes them.
  engine::GameObject& list = Object("MainScene", std::string(kLobbyPlace) + "/Poker21Menu/Tables/List/Content");
  ASSERT_EQ(list.childCount(), 2u);
  EXPECT_EQ(list.child(1).childCount(), 0u);
  Click(Object("MainScene", std::string(kLobbyPlace) + "/PlayMenu/Poker21"));
  EXPECT_EQ(list.child(1).GetComponentInChildren<TableViewGUIBase>()->nameText->text(), "Швидка");
  Click(list.child(1));
  auto& details = Get<PokerTableInfoViewGUI>("MainScene", "Canvas/Modals/TableDetails");
  ASSERT_TRUE(details.isShown());
  EXPECT_EQ(details.shownTableId(), "n2");
  EXPECT_EQ(details.nameText->text(), "Швидка");
  EXPECT_EQ(details.modeText->text(), "Сека 21");
  EXPECT_EQ(details.commissionText->text(), "2.5");
  EXPECT_EQ(details.tableTimer->timerText->text(), "6:03:07");
  Render("lobby-details");
  EXPECT_THAT(LayoutProblemsWithin(details.gameObject()), testing::IsEmpty());
  Click(Object("MainScene", "Canvas/Modals/TableDetails/Panel/Close"));
  EXPECT_FALSE(details.isShown());
}

TEST_F(LobbyScreensTest, AHistoryPageShowsTheMatchAsMessagesWithTheUsersOwnOnTheOtherSide) {
  SignedIn();
  WriteTable("t1", "Київ 1", 1, 2);
  const std::string bob = MakeAccount("bob@example.com", "secret1");
  ExpectOk(Service()->documents().DocAt("users/" + bob + "/states/editable").Update({{"nickname", "Богдан"}, {"avatar", 3}}));
  MatchHistory match;
  match.id = "m1";
  match.tableId = "t1";
  match.gameMode = TableGameMode::Poker36;
  match.startTime = now - minutes(20);
  match.endTime = now - minutes(18);
  match.players = {bob, userId};
  using A = MatchActionEnum;
  match.history = {{0, A::BalanceValue, 500}, {1, A::BalanceValue, 740}, {0, A::CardValue, 1},  {0, A::CardValue, 20},
                   {0, A::CardValue, 33},      {0, A::HandValue, 215},     {1, A::CardValue, 7},   {1, A::CardValue, 45},
                   {1, A::CardValue, 52},      {1, A::HandValue, 300},     {0, A::PokerAnteBank, 10}, {1, A::PokerAnteBank, 10},
                   {254, A::PokerCardsAreGiven, 0}, {0, A::PokerDarkRaise, 20}, {1, A::PokerViewedCards, 0}, {1, A::PokerRaise, 60},
                   {0, A::PokerMatch, 60},     {1, A::PokerWin, 160}};
  ExpectOk(Service()->documents().Collection("matches").Doc("m1").Set(backend::ToFields(match)));

  Click(Object("MainScene", "Canvas/Body/Sections/Strip/Tab1"));
  auto& history = Get<MatchScreen>("MainScene", kHistoryPlace);
  ASSERT_TRUE(PumpUntil([&] { return history.shownMatchIndex() == 0 && history.matchSlider->interactable(); }));
  EXPECT_EQ(history.tableName->text(), "Київ 1");
  EXPECT_EQ(history.maxMatchText->text(), "1");
  Render("history-page");
  EXPECT_THAT(LayoutProblemsWithin(Object("MainScene", std::string(kHistoryPlace) + "/Picker")), testing::IsEmpty());
  EXPECT_THAT(LayoutProblemsWithin(Object("MainScene", std::string(kHistoryPlace) + "/Facts")), testing::IsEmpty());
  const auto& entries = history.matchHistoryView->entries();
  ASSERT_EQ(entries.size(), 10u);
  EXPECT_EQ(entries[0]->playerNameText->text(), "Богдан");
  EXPECT_EQ(entries[1]->playerNameText->text(), "Ви");
  EXPECT_EQ(entries[9]->actionText->text(), "Виграш: 160\nНовий баланс: 830");
  // Texts never run out of their boxes.
  Layout();
  for (const auto& entry : entries) {
    const ui::Text& text = *entry->actionText;
    EXPECT_LE(text.preferredHeight(), text.transform().worldRect().height + 0.5f) << text.text();
  }
}

TEST_F(LobbyScreensTest, TheLastActiveTableIsOfferedAfterTheDisconnectReasonAndJoinedOnConfirm) {
  WriteTable("t1", "Київ 1", 1, 2);
  const std::string id = MakeAccount("anna@example.com", "secret1");
  ExpectOk(Service()->documents().DocAt("users/" + id + "/states/readonly").Update({{"activeGame", "t1"}}));
  StaticLinkingFields::disconnectReason = DisconnectReason::TableTerminated;
  StartClient();
  SignInThroughScreen("anna@example.com", "secret1");
  ASSERT_TRUE(WaitForScene(ClientScenes::kOfflineScene));
  auto& offer = Get<uikit::ModalWindow>("MainScene", "Canvas/Modals/LastActiveGame");
  ASSERT_TRUE(Object("MainScene", "Canvas/Modals/DisconnectPopup").activeSelf());
  // The offer looks once, after its delay: by then the profile must hold the active game.
  ASSERT_TRUE(PumpUntil([&] { return Get<ProfileScreen>("MainScene", "Canvas/Body/ProfilePlace/Profile").LastActiveGameId().has_value(); }));
  driver.StepSeconds(3);
  EXPECT_FALSE(offer.isOn());  // waits while the reason is on screen
  Click(Object("MainScene", "Canvas/Modals/DisconnectPopup/Panel/Buttons/Confirm"));
  ASSERT_TRUE(PumpUntil([&] { return offer.isOn(); }));
  Render("main-last-active-game");
  Click(Object("MainScene", "Canvas/Modals/LastActiveGame/Panel/Buttons/Confirm"));
  EXPECT_FALSE(offer.isOn());
  ASSERT_TRUE(WaitForScene(ClientScenes::kNetworkScene));
  EXPECT_EQ(ClientConnectionArgs::current->tableId, "t1");
}

TEST_F(LobbyScreensTest, TheOfferIsMadeOnlyAfterASuccessfulConnectionAndForAnActiveTable) {
  WriteTable("t1", "Київ 1", 1, 2);
  PokerTableSetup closed = PokerTableSetup::ForNewTable();
  closed.Id = "closed";
  closed.Status = TableStatus::Terminated;
  ExpectOk(Service()->documents().Collection("tables").Doc("closed").Set(backend::ToFields(closed)));
  const std::string id = MakeAccount("anna@example.com", "secret1");
  const auto activeGame = [&](const char* table) {
    ExpectOk(Service()->documents().DocAt("users/" + id + "/states/readonly").Update({{"activeGame", table}}));
  };
  const auto offered = [&] {
    driver.StepSeconds(3);
    Settle();
    return Get<uikit::ModalWindow>("MainScene", "Canvas/Modals/LastActiveGame").isOn();
  };
  const auto profile = [&] { return engine::Ref<ProfileScreen>(&Get<ProfileScreen>("MainScene", "Canvas/Body/ProfilePlace/Profile")); };
  const auto reopen = [&] {
    const engine::Ref<ProfileScreen> before = profile();
    runtime.scenes().LoadScene(ClientScenes::kOfflineScene);
    ASSERT_TRUE(PumpUntil([&] { return !before; }));
    ASSERT_TRUE(PumpUntil([&] { return profile()->LastActiveGameId().has_value(); }));
  };

  // Back from a table connection that failed: no offer.
  activeGame("t1");
  StaticLinkingFields::networkingWasLoadedAtLeastOnce = true;
  StaticLinkingFields::connectionWasSuccessful = false;
  StartClient();
  SignInThroughScreen("anna@example.com", "secret1");
  ASSERT_TRUE(WaitForScene(ClientScenes::kOfflineScene));
  EXPECT_FALSE(offered());

  // After one that connected, a table that is no longer Active is not offered; an Active one is.
  StaticLinkingFields::connectionWasSuccessful = true;
  activeGame("closed");
  reopen();
  EXPECT_FALSE(offered());
  // A stored id that is not one path segment is a failed read: logged, no offer, no throw.
  activeGame("t1/../closed");
  reopen();
  EXPECT_FALSE(offered());
  EXPECT_TRUE(log.Contains("Last active table read failed", engine::LogLevel::Error));
  activeGame("t1");
  reopen();
  EXPECT_TRUE(offered());

  // A disconnect popup that goes with its scene while shown no longer holds the offer back.
  StaticLinkingFields::disconnectReason = DisconnectReason::Inactivity;
  reopen();
  ASSERT_TRUE(StaticLinkingFields::disconnectReasonIsOnScreen);
  reopen();
  EXPECT_FALSE(StaticLinkingFields::disconnectReasonIsOnScreen);
}

// The play button of a table whose server is down (its record live, nothing listening): the
// client tries, comes back to the lobby and says why within the connection's 5 s, and the lobby
// works as before.
TEST_F(LobbyScreensTest, AJoinOfATableWhoseServerIsDownSaysWhyWithinSecondsAndTheLobbyStaysUsable) {
  WriteTable("t1", "Київ 1", 1, 2);
  ExpectOk(Service()->documents().Collection("servers").Doc("s1").Update({{"Port", 1}}));  // nothing listens there
  SignedIn();
  ASSERT_TRUE(PumpUntil([&] { return Lobby().firstFetchCompleted() && Lobby().FindEntry("t1") != nullptr; }));
  const auto openDetails = [&] {
    Click(Object("MainScene", std::string(kLobbyPlace) + "/PlayMenu/Poker36"));
    Click(Object("MainScene", std::string(kLobbyPlace) + "/Poker36Menu/Tables/List/Content").child(0));
    return Get<PokerTableInfoViewGUI>("MainScene", "Canvas/Modals/TableDetails").isShown();
  };
  ASSERT_TRUE(openDetails());
  Click(Object("MainScene", "Canvas/Modals/TableDetails/Panel/Play"));
  const auto clicked = steady_clock::now();
  ASSERT_TRUE(PumpUntil([&] { return mainSceneBuilds == 2 && ShownDisconnectPopup() != nullptr; }, milliseconds(6000)));
  EXPECT_LT(steady_clock::now() - clicked, seconds(5));
  EXPECT_EQ(ShownDisconnectPopup()->reasonText->text(), kServerFailureText);
  EXPECT_TRUE(log.Contains("cannot connect to the table server at 127.0.0.1:1: ", engine::LogLevel::Error));
  Render("main-join-server-down");

  Click(Object("MainScene", "Canvas/Modals/DisconnectPopup/Panel/Buttons/Confirm"));
  EXPECT_EQ(ShownDisconnectPopup(), nullptr);
  EXPECT_FALSE(StaticLinkingFields::disconnectReasonIsOnScreen);
  ASSERT_TRUE(PumpUntil([&] { return Lobby().firstFetchCompleted() && Lobby().FindEntry("t1") != nullptr; }));
  EXPECT_TRUE(openDetails());
}

// A table whose server stopped (its lease released), offered as the last active one: the join is
// refused as soon as the server's record is read, in the lobby, with the same popup.
TEST_F(LobbyScreensTest, AJoinOfATableWhoseServerStoppedIsRefusedAtOnceInTheLobby) {
  WriteTable("t1", "Київ 1", 1, 2);
  ExpectOk(Service()->documents().Collection("servers").Doc("s1").Update({{"LeaseHolder", ""}}));
  const std::string id = MakeAccount("anna@example.com", "secret1");
  ExpectOk(Service()->documents().DocAt("users/" + id + "/states/readonly").Update({{"activeGame", "t1"}}));
  StartClient();
  SignInThroughScreen("anna@example.com", "secret1");
  ASSERT_TRUE(WaitForScene(ClientScenes::kOfflineScene));
  auto& offer = Get<uikit::ModalWindow>("MainScene", "Canvas/Modals/LastActiveGame");
  // The offer looks once, after its delay: by then the profile must hold the active game.
  ASSERT_TRUE(PumpUntil([&] { return Get<ProfileScreen>("MainScene", "Canvas/Body/ProfilePlace/Profile").LastActiveGameId().has_value(); }));
  driver.StepSeconds(3);
  ASSERT_TRUE(PumpUntil([&] { return offer.isOn(); }));
  EXPECT_EQ(Lobby().FindEntry("t1"), nullptr);  // not listed: its server is not running

  Click(Object("MainScene", "Canvas/Modals/LastActiveGame/Panel/Buttons/Confirm"));
  ASSERT_TRUE(PumpUntil([&] { return ShownDisconnectPopup() != nullptr; }, milliseconds(2000)));
  EXPECT_EQ(ShownDisconnectPopup()->reasonText->text(), kServerFailureText);
  EXPECT_TRUE(log.Contains("cannot connect to the table server at 127.0.0.1:7777: server s1 is not running", engine::LogLevel::Error));
  EXPECT_EQ(SceneNamed(ClientScenes::kNetworkScene), nullptr);
  EXPECT_EQ(mainSceneBuilds, 1);
  Render("main-join-server-stopped");
  Click(Object("MainScene", "Canvas/Modals/DisconnectPopup/Panel/Buttons/Confirm"));
  EXPECT_EQ(ShownDisconnectPopup(), nullptr);
  EXPECT_FALSE(Lobby().isPreparingToSwitchScene());
}

}  // namespace
