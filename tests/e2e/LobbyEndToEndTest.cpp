// The way into a table as a player takes it, end to end: the real table server over TLS and a
// scripted player in their own processes, and the client's own scenes in this one, driven
// through the input router (the window's code without a window). The player signs in through
// the screens, sees the server's two tables, joins one from its details window, plays a game
// with the scripted player, leaves, and finds that game in his match history.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "backend/ServiceCredential.h"
#include "PokerScriptCommands.h"
#include "TableServerProcess.h"
#include "app/client/ScreensFixture.h"
#include "Core/ClientConnectionArgs.h"
#include "FirebaseClient/MatchScreen.h"
#include "FirebaseClient/Tables/PokerTableInfoViewGUI.h"
#include "FirebaseClient/Tables/TableViewGUIBase.h"
#include "FirebaseClient/TablesScreen.h"
#include "Networking/ClientNetworkReferencer.h"
#include "Networking/TablePlayer.h"

namespace {

using namespace e2etest;

constexpr const char* kPassword = "secret-1";

class LobbyEndToEndTest : public screenstest::ScreensTest {
 protected:
  void SetUp() override {
    // The table server checks tokens against its own clock: the service issues them by the real one.
    service.Stop();
    service.settings().clock = backend::SystemClock();
    service.Start();
    ScreensTest::SetUp();
    const std::string credentialFile = dir.File("service.secret");
    std::string error;
    ASSERT_TRUE(backend::ServiceCredential::WriteNewFile(credentialFile, access.credential, error)) << error;
    backendArguments = {"--backend", access.url, "--backend-pin", access.fingerprint, "--credential", credentialFile};
    const auto admin = [&](std::vector<std::string> words) {
      std::vector<std::string> all = backendArguments;
      all.insert(all.end(), words.begin(), words.end());
      return RunToEnd(SEKA_ADMIN, all);
    };
    for (const char* email : {"zoriana@example.test", "bohdan@example.test"}) {
      ASSERT_TRUE(admin({"users", "create", "--email", email, "--password", kPassword}));
    }
    for (const char* name : {"Перший", "Другий"}) {
      const auto table = admin({"tables", "create", "--name", name, "--server", kServerId, "--min-buy-in", "100", "--max-buy-in", "1000", "--blind", "10"});
      ASSERT_TRUE(table);
      tableIds.push_back(table->substr(0, table->find('\n')));
    }
    server = StartTableServer(SEKA_SERVER, backendArguments, {"--config", WriteQuickTimings(dir.File("server.json"))}, ready);
    ASSERT_NE(server, nullptr);
    PokerScriptCommands::Register(games);
  }
  void TearDown() override {
    if (scripted) scripted->Wait(kProcessTimeout);
    if (server) StopTableServer(*server);
    ScreensTest::TearDown();
  }

  // Frames at the pace of real time, so that the client's waits and the network clock run as
  // in the window; false when `done` does not come within `limit`.
  template <class Predicate>
  bool RunUntil(Predicate done, std::chrono::seconds limit = std::chrono::seconds(30)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    auto last = std::chrono::steady_clock::now();
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(4));
      const auto now = std::chrono::steady_clock::now();
      driver.Step(std::chrono::duration<double>(now - last).count());
      last = now;
    }
    return true;
  }
  // Runs a game command of the local player (as the table's controls would send it) to its end.
  bool Play(const std::string& command, std::vector<int> arguments) {
    TablePlayer* player = TablePlayer::LocalPlayer();
    if (player == nullptr) return false;
    std::unique_ptr<ScriptActivity> activity = games.FindCommand(command)->begin(*player, arguments);
    if (!activity) return false;
    ScriptActivity::State state = ScriptActivity::State::Running;
    const bool over = RunUntil([&] {
      ScriptActivityReport report;
      state = activity->Update(report);
      return state != ScriptActivity::State::Running;
    }, std::chrono::seconds(60));
    return over && state == ScriptActivity::State::Done;
  }

  std::vector<std::string> backendArguments;
  std::vector<std::string> tableIds;
  std::optional<ServerReadyLine> ready;
  std::unique_ptr<ChildProcess> server;
  std::unique_ptr<ChildProcess> scripted;
};

TEST_F(LobbyEndToEndTest, APlayerSignsInJoinsATableFromTheLobbyPlaysLeavesAndFindsTheGameInHisHistory) {
  // The real server checks the client's ID tokens against the real clock.
  backend::BackendOptions options = Options(backend::BackendOptions::Mode::Client, "profile");
  options.clock = backend::SystemClock();
  StartClient(options);
  SignInThroughScreen("zoriana@example.test", kPassword);
  ASSERT_TRUE(WaitForScene(ClientScenes::kOfflineScene));
  auto& lobby = Get<TablesScreen>("MainScene", kLobbyPlace);
  ASSERT_TRUE(RunUntil([&] { return lobby.FindEntry(tableIds[0]) != nullptr && lobby.FindEntry(tableIds[1]) != nullptr; }));
  Click(Object("MainScene", std::string(kLobbyPlace) + "/PlayMenu/Poker36"));
  engine::GameObject& list = Object("MainScene", std::string(kLobbyPlace) + "/Poker36Menu/Tables/List/Content");
  ASSERT_EQ(list.childCount(), 2u);
  Render("e2e-lobby");

  // The scripted player takes the other seat of the first table.
  scripted = std::make_unique<ChildProcess>(SEKA_CLIENT, std::vector<std::string>{"--backend", access.url, "--backend-pin", access.fingerprint, "--headless", "--email", "bohdan@example.test", "--password",
                                                                                  kPassword, "--table", tableIds[0], "--script",
                                                                                  "await admitted; sit 1; approve 500; play 1; wait 1; leave"});
  Click(lobby.FindEntry(tableIds[0])->gameObject());
  Click(Object("MainScene", "Canvas/Modals/TableDetails/Panel/Play"));
  ASSERT_TRUE(RunUntil([] { return TablePlayer::LocalPlayer() != nullptr; })) << server->Transcript();
  EXPECT_EQ(ClientConnectionArgs::current->tableId, tableIds[0]);
  EXPECT_FALSE(ClientConnectionArgs::current->serverCertSha256.empty());

  ASSERT_TRUE(TablePlayer::LocalPlayer()->JoinTableCmd(0));
  ASSERT_TRUE(Play("approve", {500})) << server->Transcript();
  ASSERT_TRUE(Play("play", {1})) << scripted->Transcript();

  // Leaving the table brings him back to the main scene.
  engine::Scene* table = runtime.scenes().GetSceneByName(ClientScenes::kTableScene);
  ASSERT_NE(table, nullptr);
  table->FindComponent<ClientNetworkReferencer>()->ManualDisconenct();
  ASSERT_TRUE(RunUntil([&] { return SceneNamed(ClientScenes::kOfflineScene) != nullptr && SceneNamed(ClientScenes::kNetworkScene) == nullptr; }));

  Click(Object("MainScene", "Canvas/Body/Sections/Strip/Tab1"));
  auto& history = Get<MatchScreen>("MainScene", kHistoryPlace);
  ASSERT_TRUE(RunUntil([&] { return history.shownMatchIndex() == 0 && history.matchSlider->interactable(); }));
  EXPECT_EQ(history.tableName->text(), "Перший");
  std::vector<std::string> names;
  for (const auto& entry : history.matchHistoryView->entries()) names.push_back(entry->playerNameText->text());
  EXPECT_NE(std::find(names.begin(), names.end(), "Ви"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "bohdan"), names.end());
  Render("e2e-history");
}

}  // namespace
