/*
 * Gives the lobby tests a storage that can be made to fail or stall and a fixture with a signed-in
 * client and a built lobby. SetUp puts that storage under the backend service, signs a user up and
 * writes a running server. A test then writes table records through `service`, calls BuildLobby
 * and pumps frames until the lobby shows what was written. The storage and the fixture share one
 * Control object, through which a test switches the troubles on and off while the service is
 * running.
 */
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "../../../platform/backend/BackendTestSupport.h"
#include "../../../platform/backend/FaultyStorage.h"
#include "Core/ClientConnectionArgs.h"
#include "Core/SceneSwitcher.h"
#include "Core/StaticLinkingFields.h"
#include "FirebaseClient/FirebaseIntegration.h"
#include "FirebaseClient/FirebaseObjects.h"
#include "FirebaseClient/Tables/PokerTableInfoViewGUI.h"
#include "FirebaseClient/Tables/PokerTableViewGUI.h"
#include "FirebaseClient/TablesScreen.h"
#include "backend/FieldWriter.h"
#include "backend/SqliteStorage.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "ui/Canvas.h"

namespace lobbytest {

// A storage whose queries fail a given number of times, and whose reads of one collection can
// be held back (a backend that does not answer) until released.
class TroubledStorage : public backendtest::FaultyStorage {
 public:
  // Shared between the test and the storage, which may be used from different threads; hence the
  // atomics and the condition variable.
  struct Control {
    std::atomic<int> queriesToFail{0};
    std::atomic<bool> holdServerReads{false};
    std::mutex mutex;
    std::condition_variable released;
    void Release() {
      {
        // The flag is cleared under the mutex so that a reader cannot check it, miss the
        // notification and then sleep on.
        std::lock_guard lock(mutex);
        holdServerReads = false;
      }
      released.notify_all();
    }
  };

  TroubledStorage(std::unique_ptr<backend::Storage> inner, std::shared_ptr<Control> control)
      : FaultyStorage(std::move(inner), std::make_shared<std::atomic<bool>>(false)), control_(std::move(control)) {}

  backend::Result<std::vector<backend::StoredDocument>> RunQuery(const backend::QuerySpec& query) override {
    // fetch_sub returns the value before the subtraction. With 1 set, the first query sees 1 and
    // fails; the next sees 0 and goes through, leaving -1.
    if (control_->queriesToFail.fetch_sub(1) > 0) return backend::MakeError(backend::ErrorCode::Unavailable, "injected query fault");
    // Lifts the counter back to 0 after a query that passed, so it does not sink further with each
    // one.
    control_->queriesToFail = std::max(0, control_->queriesToFail.load());
    return FaultyStorage::RunQuery(query);
  }
  backend::Result<std::optional<backend::StoredDocument>> ReadDocument(const backend::ResourcePath& path) override {
    // Only paths under "servers" are held; table and user documents are still read meanwhile. The
    // emptiness check guards the access to the first segment.
    if (!path.segments().empty() && path.segments()[0] == "servers") {
      std::unique_lock lock(control_->mutex);
      // Blocks the calling thread until Release(), or passes at once when nothing is held. The
      // lock ends with this block, so the read itself runs without it.
      control_->released.wait(lock, [&] { return !control_->holdServerReads.load(); });
    }
    return FaultyStorage::ReadDocument(path);
  }

 private:
  std::shared_ptr<Control> control_;
};

// A signed-in client on a temporary store, a service connection that writes what the table
// servers and the operator would, and a lobby built as the scene lays it out (plainly).
class LobbyTest : public backendtest::BackendTest {
 protected:
  void SetUp() override {
    // These statics survive from one test to the next in the same process, so they are cleared
    // before anything uses them.
    FirebaseIntegration::ResetStaticState();
    StaticLinkingFields::ResetToInitialValues();
    ClientConnectionArgs::current.reset();
    runtime.scenes().Register("SignIn", [this](engine::Scene&) { ++signInLoads; });
    runtime.scenes().Register("Network", [this](engine::Scene&) { ++networkLoads; });
    FirebaseIntegration::authSceneName = "SignIn";
    // The service's storage is the one the test troubles.
    BackendTest::service.Stop();
    // The factory is replaced while the service is stopped, so the next Start() opens the store
    // through TroubledStorage. The control is captured as a shared pointer and lives as long as
    // the factory or a storage needs it.
    BackendTest::service.factory() = [file = dir.File("store.db"), control = storageControl] {
      return std::make_unique<TroubledStorage>(std::make_unique<backend::SqliteStorage>(backend::SqliteStorage::Settings{file}), control);
    };
    BackendTest::service.settings().compositeIndexes = StoredRecordIndexes();
    BackendTest::service.Start();
    // Opened only after the restart, since it connects to the service that was just started.
    service = OpenService();

    auto options = Options(backend::BackendOptions::Mode::Client, "profile");
    FirebaseIntegration::UseBackend(std::make_shared<backend::Backend>(std::move(options)));
    engine::GameObject& startup = engine::CreateGameObject("Startup");
    startup.AddComponent<FirebaseIntegration>();
    // Kept across loads so that the integration outlives a switch to another scene.
    runtime.scenes().KeepAcrossLoads(startup);
    // SignUp uses Auth(), so the integration must be ready first.
    ASSERT_TRUE(PumpUntil([] { return FirebaseIntegration::IsInitialized(); }));
    userId = SignUp("anna@example.com");
    // "s1" is the server id that Table() gives its tables, so a join finds a running server by
    // default.
    WriteLiveServer("s1");
  }
  void TearDown() override {
    // Comes first so that no server read is still blocked in its wait while the backend is being
    // shut down.
    storageControl->Release();
    FirebaseIntegration::ResetStaticState();
    StaticLinkingFields::ResetToInitialValues();
    ClientConnectionArgs::current.reset();
  }

  // Registers and signs in a user; returns his id.
  std::string SignUp(const std::string& email) {
    auto created = Await(FirebaseIntegration::Auth()->CreateAccount(email, "secret1"));
    EXPECT_TRUE(created.IsCompletedSuccessfully()) << created.Error();
    // An ASSERT cannot be used in a function that returns a value, so a failure is recorded above
    // and an empty id is returned before Result() is touched.
    if (!created.IsCompletedSuccessfully()) return {};
    // The account may be created before the integration reports its user; frames are pumped until
    // both agree.
    EXPECT_TRUE(PumpUntil([&] { return FirebaseIntegration::User() == created.Result(); }));
    return created.Result()->userId();
  }

  static PokerTableSetup Table(const std::string& id, int order, TableGameMode mode = TableGameMode::Poker36,
                               TableStatus status = TableStatus::Active) {
    PokerTableSetup table = PokerTableSetup::ForNewTable();
    table.Id = id;
    table.Name = "Стіл " + id;
    table.Mode = mode;
    table.Status = status;
    table.Order = order;
    table.GameServerId = "s1";
    // A fixed moment, 24 * 365 * 60 = 525600 hours after the epoch, whatever clock the test runs
    // on. Tests of the countdown set their own.
    table.TerminationTime = std::chrono::system_clock::time_point(std::chrono::hours(24 * 365 * 60));
    return table;
  }
  // A running table server's record: Active, with a lease that runs out `leaseLeft` from now.
  static backend::Map LiveServerFields(const std::string& id, std::chrono::seconds leaseLeft = std::chrono::hours(24 * 365 * 100)) {
    GameServerData server;
    server.Id = id;
    server.IpAddress = "127.0.0.1";
    server.Port = 7777;
    server.Status = GameServerStatus::Active;
    server.LeaseHolder = "4242@lobby-test";
    // Counted from the real system clock, not from the runtime's wall clock, which a test may
    // replace. The default of 100 years leaves room for such a test to run decades ahead.
    server.LeaseExpiresAt = std::chrono::system_clock::now() + leaseLeft;
    return backend::ToFields(server);
  }
  void WriteLiveServer(const std::string& id, std::chrono::seconds leaseLeft = std::chrono::hours(24 * 365 * 100)) {
    ExpectOk(service->documents().Collection("servers").Doc(id).Set(LiveServerFields(id, leaseLeft)));
  }
  void Write(const PokerTableSetup& table) { ExpectOk(service->documents().Collection("tables").Doc(table.Id).Set(backend::ToFields(table))); }
  // Takes raw fields, so a test can store a record with fields left out, which a PokerTableSetup
  // would fill in.
  void WriteFields(const std::string& id, backend::Map fields) { ExpectOk(service->documents().Collection("tables").Doc(id).Set(std::move(fields))); }
  void Remove(const std::string& id) { ExpectOk(service->documents().Collection("tables").Doc(id).Delete()); }

  // The lobby's objects, made the way a scene builder makes them (creation callbacks after).
  void BuildLobby() {
    // All references are wired inside this builder, so they are in place when the components'
    // creation callbacks run. Records may be written before or after the call.
    engine::Instantiate([this](engine::GameObject& root) {
      root.SetName("Canvas");
      root.AddComponent<ui::Canvas>();
      switcher = &root.AddComponent<SceneSwitcher>();
      switcher->sceneName = "Network";
      engine::GameObject& details = root.CreateChild("Details");
      panel = &details.AddComponent<PokerTableInfoViewGUI>();
      panel->nameText = &details.CreateChild("Name").AddComponent<ui::Text>();
      panel->modeText = &details.CreateChild("Mode").AddComponent<ui::Text>();
      panel->playersCountText = &details.CreateChild("Players").AddComponent<ui::Text>();
      panel->viewersCountText = &details.CreateChild("Viewers").AddComponent<ui::Text>();
      panel->minPlayersText = &details.CreateChild("MinPlayers").AddComponent<ui::Text>();
      panel->maxPlayersText = &details.CreateChild("MaxPlayers").AddComponent<ui::Text>();
      panel->maxTotalPlayersText = &details.CreateChild("MaxTotal").AddComponent<ui::Text>();
      panel->commissionText = &details.CreateChild("Commission").AddComponent<ui::Text>();
      panel->blindText = &details.CreateChild("Blind").AddComponent<ui::Text>();
      panel->minBuyinText = &details.CreateChild("MinBuyIn").AddComponent<ui::Text>();
      panel->maxBuyinText = &details.CreateChild("MaxBuyIn").AddComponent<ui::Text>();
      engine::GameObject& timer = details.CreateChild("Timer");
      panel->tableTimer = &timer.AddComponent<TableTimer>();
      panel->tableTimer->timerText = &timer.AddComponent<ui::Text>();
      // The panel starts hidden and appears only when a table is opened.
      details.SetActive(false);

      engine::GameObject& lobby = root.CreateChild("Lobby");
      playMenu = &lobby.CreateChild("PlayMenu");
      menu36 = &lobby.CreateChild("Menu36");
      menu21 = &lobby.CreateChild("Menu21");
      list36 = &menu36->CreateChild("List");
      list21 = &menu21->CreateChild("List");
      menu36->SetActive(false);
      menu21->SetActive(false);
      screen = &lobby.AddComponent<TablesScreen>();
      screen->sceneSwitcher = switcher;
      screen->playMenu = playMenu;
      screen->poker36TablesParent = list36;
      screen->poker21TablesParent = list21;
      screen->pokerTableInfoViewGUI = panel;
      screen->serverReadTimeout = 1e6f;  // frames run fast here; the time-out test sets its own
      // Run once for each list entry on that entry's own root object. It captures nothing, so
      // entries share no widgets.
      screen->entryTemplate = [](engine::GameObject& entryRoot) {
        auto& entry = entryRoot.AddComponent<PokerTableViewGUI>();
        entry.nameText = &entryRoot.CreateChild("Name").AddComponent<ui::Text>();
        entry.blindText = &entryRoot.CreateChild("Blind").AddComponent<ui::Text>();
        entry.minBuyInText = &entryRoot.CreateChild("MinBuyIn").AddComponent<ui::Text>();
        entry.maxBuyInText = &entryRoot.CreateChild("MaxBuyIn").AddComponent<ui::Text>();
        engine::GameObject& bar = entryRoot.CreateChild("Players");
        entry.playerCount = &bar.AddComponent<CountProgressBar>();
        entry.playerCount->fillImage = &bar.CreateChild("Fill").AddComponent<ui::Image>();
        entry.playerCount->countText = &bar.CreateChild("Count").AddComponent<ui::Text>();
        engine::GameObject& timer = entryRoot.CreateChild("Timer");
        entry.tableTimer = &timer.AddComponent<TableTimer>();
        entry.tableTimer->timerText = &timer.AddComponent<ui::Text>();
      };
    });
  }

  // The table ids of a list in display order.
  static std::vector<std::string> IdsOf(const engine::GameObject* list) {
    std::vector<std::string> ids;
    for (engine::GameObject* child : list->children()) {
      // A destroyed child can still be in the list for a while and must not count as an entry.
      if (!child->IsAlive()) continue;
      auto* entry = child->GetComponent<TableViewGUIBase>();
      // A child without an entry component or a record yields "?", so a stray object makes the
      // comparison fail instead of passing unnoticed.
      ids.push_back(entry != nullptr && entry->baseTableSetup != nullptr ? entry->baseTableSetup->Id : "?");
    }
    return ids;
  }
  bool WaitForList(const engine::GameObject* list, const std::vector<std::string>& ids) {
    // Order and length must both match, so an extra or missing entry keeps the wait going; false
    // means it never matched in time.
    return PumpUntil([&] { return IdsOf(list) == ids; });
  }

  engine::LogCapture log;
  // Hides the base class's member of the same name, which is the service itself; this one is a
  // connection to it. The base's must be written as BackendTest::service.
  std::unique_ptr<backend::Backend> service;
  // Created with the fixture, because SetUp already copies it into the storage factory.
  std::shared_ptr<TroubledStorage::Control> storageControl = std::make_shared<TroubledStorage::Control>();
  std::string userId;
  int signInLoads = 0;
  int networkLoads = 0;

  // These pointers are null until BuildLobby() fills them. The scene owns the objects, so they
  // must not be used after their object is destroyed.
  SceneSwitcher* switcher = nullptr;
  PokerTableInfoViewGUI* panel = nullptr;
  TablesScreen* screen = nullptr;
  engine::GameObject* playMenu = nullptr;
  engine::GameObject* menu36 = nullptr;
  engine::GameObject* menu21 = nullptr;
  engine::GameObject* list36 = nullptr;
  engine::GameObject* list21 = nullptr;
};

}  // namespace lobbytest
