// Admissions per second over TLS on loopback: a batch of clients connect to the table server
// (network manager in its server role, the authenticator verifying ID tokens against a store
// file, the tables manager with one table of the test game), send their handshake with a
// genuine token, declare themselves ready and are admitted to the table. Both ends run in this
// one thread, as do the TLS handshakes of both sides; the backend's worker is its own thread.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Networking/BackendTableWrites.h"
#include "Networking/FirebaseAuthenticator.h"
#include "Networking/NetworkMessages.h"
#include "Networking/TablesManager.h"
#include "Networking/TablesNetworkManager.h"
#include "backend/Backend.h"
#include "backend/SqliteStorage.h"
#include "backend/UserSession.h"
#include "backend/service/LocalService.h"
#include "engine/Drivers.h"
#include "engine/Log.h"
#include "engine/Runtime.h"
#include "net/NetworkClient.h"
#include "net/tls/TlsClientGroup.h"
#include "net/tls/TlsClientTransport.h"
#include "net/tls/TlsServerTransport.h"
#include "support/TestGameSettings.h"
#include "support/TestTableController.h"
#include "support/TestTablePlayer.h"

namespace {

// The number of users, the table's capacity and the admissions counted per iteration, which have
// to agree.
constexpr int kBatch = 200;
constexpr const char* kTableId = "0f8fad5b-d9cb-469f-a165-70867728950e";

// Holds both ends of the bench. The constructor does the slow work once: service, accounts,
// tokens, server and table. After that AdmitBatch and LeaveAll must alternate, because each batch
// signs on the same users at the same table and waits for exact player counts.
class AdmissionRig {
 public:
  AdmissionRig() {
    engine::Log::SetStderrLevel(engine::LogLevel::Error);
    std::string pattern = (std::filesystem::temp_directory_path() / "admission-bench-XXXXXX").string();
    // mkdtemp overwrites the X characters in place, so the pattern must be a writable string.
    directory_ = ::mkdtemp(pattern.data());
    backend::service::ServiceSettings serviceSettings;
    serviceSettings.port = 0;
    serviceSettings.passwordCost = backend::PasswordHasher::Cost::Minimal();
    serviceSettings.logRefusals = false;
    // All 200 sign-ins come from this one machine, so the per-address limit is raised well beyond
    // them.
    serviceSettings.limits.signInsPerAddress = 1'000'000;
    local_ = std::make_unique<backend::service::LocalService>(
        serviceSettings, [file = directory_ + "/store.db"] { return std::make_unique<backend::SqliteStorage>(backend::SqliteStorage::Settings{file}); });
    if (!local_->Start()) throw std::runtime_error("the backend service did not start");
    service_ = std::make_shared<backend::Backend>(local_->CallerOptions(backend::BackendOptions::Mode::Service));
    Await(service_->CheckStore());
    client_ = std::make_unique<backend::Backend>(local_->CallerOptions(backend::BackendOptions::Mode::Client));
    Await(client_->CheckStore());
    // The tokens are fetched once and reused by every batch, which keeps account creation and
    // sign-in out of the timed part.
    for (int i = 0; i < kBatch; ++i) tokens_.push_back(NewUserToken("player" + std::to_string(i) + "@example.test"));

    engine::GameObject& root = engine::CreateGameObject("NetworkManager");
    tables_ = &root.AddComponent<TablesManager>();
    tables_->SetBackendWrites(std::make_shared<BackendTableWrites>(service_));
    tables_->RegisterTableTemplate(TableGameMode::Poker36, tabletest::kTestTableAsset, &tabletest::BuildTestTable);
    auto& authenticator = root.AddComponent<FirebaseAuthenticator>();
    authenticator.serviceBackend = service_;
    authenticator.tablesManager = tables_;
    manager_ = &root.AddComponent<TablesNetworkManager>();
    manager_->role = TablesNetworkManager::Role::Server;
    manager_->tablesManager = tables_;
    manager_->authenticator = &authenticator;
    manager_->serverBindAddress = "127.0.0.1";
    manager_->port = 0;
    manager_->serverTransportFactory = [] { return std::make_unique<net::TlsServerTransport>(); };
    // The manager has its server after this step, so its role, port, authenticator and transport
    // factory are all set beforehand.
    driver_.Step();
    if (manager_->server() == nullptr) throw std::runtime_error("the server did not start");
    // Read from the running server, since the clients pin this value. The cast to a reference
    // throws if the transport is of another type.
    fingerprint_ = dynamic_cast<net::TlsServerTransport&>(manager_->server()->transport()).fingerprint();

    TableSettings settings;
    settings.id = *net::Guid::Parse(kTableId);
    settings.mode = TableGameMode::Poker36;
    settings.name = "Bench";
    // Room for the whole batch: with a smaller limit AdmitBatch would wait for a count that is
    // never reached.
    settings.maxTotalPlayers = kBatch;
    settings.terminationTime = std::chrono::system_clock::now() + std::chrono::hours(24);
    settings.gameSettings = TestGameSettings{};
    table_ = tables_->CreateTable(settings).table;
    if (!table_) throw std::runtime_error("the table did not open");
  }

  // Lets the clients go first, then removes the store's folder. The error_code form keeps a failed
  // removal from throwing out of the destructor.
  ~AdmissionRig() {
    clients_.clear();
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
  }

  // Connects the whole batch and runs until every user is at the table.
  void AdmitBatch() {
    // Drops the previous batch, already disconnected by LeaveAll. This and the creation of the new
    // clients are part of the measured time.
    clients_.clear();
    auto group = std::make_shared<net::TlsClientGroup>();
    for (const std::string& token : tokens_) {
      net::TlsClientSettings settings;
      settings.pinnedFingerprint = fingerprint_;
      auto client = std::make_unique<net::NetworkClient>(std::make_unique<net::TlsClientTransport>(settings, group));
      client->RegisterTemplate(tabletest::kTestTableAsset, &tabletest::BuildTestTable);
      client->RegisterTemplate(tabletest::kTestPlayerAsset, &tabletest::BuildTestPlayer);
      // The callbacks keep a plain pointer to the client that holds them. Moving the unique_ptr
      // into clients_ leaves the object where it is, so the pointer stays valid.
      net::NetworkClient* raw = client.get();
      client->RegisterHandler<AuthResponseMessage>([raw](const AuthResponseMessage& answer) {
        // A client declares itself ready after a successful answer. A refused one never joins the
        // table, and the wait below then ends in the timeout exception.
        if (answer.success) raw->Ready();
      },
                                                   false);
      // Set before Connect, so the handshake is sent as soon as the connection is up. The token is
      // captured by value because the callback runs after this loop has moved on.
      client->callbacks.onConnected = [raw, token] {
        AuthRequestMessage request;
        request.idToken = token;
        request.tableID = kTableId;
        raw->Send(request);
      };
      client->Connect("127.0.0.1", manager_->server()->port());
      clients_.push_back(std::move(client));
    }
    RunUntil([this] { return table_->TotalPlayersCount() == kBatch; });
  }

  // Every user leaves the table, as the leave button does.
  void LeaveAll() {
    // The order matters: the leave messages go out and the table empties while the connections are
    // still open, and the clients disconnect after that. The last wait lets the next batch start
    // with no connections on the server.
    for (const auto& client : clients_) client->Send(ManualDisconnectMessage{});
    RunUntil([this] { return table_->TotalPlayersCount() == 0; });
    for (const auto& client : clients_) client->Disconnect();
    RunUntil([this] { return manager_->server()->connections().empty(); });
  }

 private:
  template <class Task>
  void Await(const Task& task) {
    RunUntil([&] { return task.IsCompleted(); });
    if (!task.IsCompletedSuccessfully()) throw std::runtime_error(task.Error());
  }
  template <class Predicate>
  void RunUntil(Predicate done) {
    // Drives everything from this thread: each pass polls every client, then steps the server
    // side. During construction clients_ is empty and the driver alone runs. The condition is
    // tested before the deadline, so one that already holds returns at once; otherwise 120 seconds
    // without success throws.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("timed out");
      for (const auto& client : clients_) client->Poll();
      driver_.Step();
    }
  }
  // Creates one account, signs it in and returns its token as a string. The users go through the
  // same client_ one after another, each step awaited before the next.
  std::string NewUserToken(const std::string& email) {
    const auto created = service_->admin().CreateAccount(email, "secret-1");
    Await(created);
    const auto session = client_->accounts().SignIn(email, "secret-1");
    Await(session);
    const auto token = session.Result()->RequestIdToken(true);
    Await(token);
    return token.Result();
  }

  // Members are destroyed in reverse order, so the clients go first and the runtime and driver,
  // which the others run on, go last.
  engine::Runtime runtime_;
  engine::ManualDriver driver_{runtime_};
  std::string directory_;
  std::unique_ptr<backend::service::LocalService> local_;
  std::shared_ptr<backend::Backend> service_;
  std::unique_ptr<backend::Backend> client_;
  std::vector<std::string> tokens_;
  // Plain pointers to components added to the NetworkManager object; the rig does not delete them.
  TablesManager* tables_ = nullptr;
  TablesNetworkManager* manager_ = nullptr;
  std::string fingerprint_;
  engine::Ref<TableController> table_;
  std::vector<std::unique_ptr<net::NetworkClient>> clients_;
};

void BM_AdmissionsOverTls(benchmark::State& state) {
  AdmissionRig rig;
  for (auto _ : state) {
    rig.AdmitBatch();
    // Leaving is kept out of the time, so an iteration measures the path from creating the clients
    // to the full table.
    state.PauseTiming();
    rig.LeaveAll();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
  // A rate counter is divided by the elapsed time: 5 iterations of 200 users are 1,000 admissions,
  // which over 2.5 seconds would show as 400 per second.
  state.counters["admissions_per_s"] = benchmark::Counter(static_cast<double>(state.iterations() * kBatch), benchmark::Counter::kIsRate);
}
// Wall-clock time is used because part of the work runs on the backend's worker thread, which this
// thread's CPU time would leave out.
BENCHMARK(BM_AdmissionsOverTls)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
