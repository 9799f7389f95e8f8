#include "ServerApp.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "Core/GameServerStatus.h"
#include "DescriptorLimit.h"
#include "Core/TableStatus.h"
#include "Logger/Logger.h"
#include "Networking/BackendTableWrites.h"
#include "Networking/TableController.h"
#include "Networking/TableSettings.h"
#include "Networking/TablesManager.h"
#include "Networking/TablesNetworkManager.h"
#include "ServerNetworkScene.h"
#include "ServerRecords.h"
#include "ServerSupervisor.h"
#include "backend/Backend.h"
#include "backend/RandomIds.h"
#include "engine/Drivers.h"
#include "engine/KeptComponent.h"
#include "engine/Runtime.h"
#include "engine/Scene.h"
#include "engine/Time.h"
#include "net/Guid.h"
#include "net/tls/TlsServerTransport.h"

namespace {

constexpr double kExitWriteWaitSeconds = 15;

// The stored record of a configured table as this server writes it.
PokerTableSetup RecordOf(const ConfiguredTable& table, const std::string& serverId) {
  PokerTableSetup record = table.record;
  if (record.Id.empty()) record.Id = backend::RandomIds::NewGuid();
  record.TerminationTime = engine::Time::UtcNow() + std::chrono::hours(table.hours);
  record.GameServerId = serverId;
  record.Status = TableStatus::Initiating;
  return record;
}

}  // namespace

void ServerApp::StepFrame() {
  // Start-up frames carry the real time that passed, like the fixed-rate loop's.
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const auto now = std::chrono::steady_clock::now();
  runtime_->RunFrame(std::chrono::duration<double>(now - lastFrame_).count());
  lastFrame_ = now;
}

template <class T>
bool ServerApp::Await(const T& task, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!task.IsCompleted()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    StepFrame();
  }
  StepFrame();  // the continuations posted by the completion have run
  return true;
}

std::vector<ServerApp::PlannedTable> ServerApp::PlanTables(const std::vector<PokerTableSetup>& assigned) const {
  std::vector<PlannedTable> planned;
  for (const ConfiguredTable& table : options_.tables) {
    planned.push_back(PlannedTable{RecordOf(table, options_.serverId), table.timings.value_or(options_.timings), true});
  }
  for (const PokerTableSetup& record : assigned) {
    const bool alsoConfigured = std::any_of(planned.begin(), planned.end(), [&](const PlannedTable& entry) {
      const auto a = net::Guid::Parse(entry.record.Id);
      const auto b = net::Guid::Parse(record.Id);
      return a && b && *a == *b;
    });
    if (!alsoConfigured) planned.push_back(PlannedTable{record, options_.timings, false});
  }
  return planned;
}

bool ServerApp::ReturnEscrows(const net::Guid& tableId) {
  // Chips a server that stopped without returning them left at the table: its users get them
  // back before anyone plays there again.
  const auto escrows = writes_->ReadEscrows(tableId);
  if (!Await(escrows) || !escrows.IsCompletedSuccessfully()) {
    Logger::LogError("The escrows of table " + tableId.ToString() + " could not be read: " + escrows.Error());
    return false;
  }
  std::int64_t chips = 0;
  for (const BackendTableWrites::Escrow& escrow : escrows.Result()) chips += escrow.amount;
  const auto returned = writes_->ReturnEscrows(tableId, escrows.Result());
  if (!Await(returned) || !returned.IsCompletedSuccessfully()) {
    Logger::LogError("The escrows of table " + tableId.ToString() + " could not be returned: " + returned.Error());
    return false;
  }
  if (chips != 0) {
    Logger::LogWarning("Returned " + std::to_string(chips) + " chips held at table " + tableId.ToString() + " to " +
                       std::to_string(escrows.Result().size()) + " users");
  }
  return true;
}

std::optional<ServerSupervisor::OpenTable> ServerApp::OpenTable(const PlannedTable& planned, TablesManager& tables,
                                                               ServerRecords& records) {
  const PokerTableSetup& record = planned.record;
  const tasks::Task<void> claimed = planned.configured ? records.WriteTable(record) : records.TakeOver(record.Id);
  if (!Await(claimed) || !claimed.IsCompletedSuccessfully()) {
    Logger::LogError("Table " + record.Id + " could not be claimed for this server");
    return std::nullopt;
  }
  const auto fail = [&](const std::string& why) -> std::optional<ServerSupervisor::OpenTable> {
    Logger::LogError("Table " + record.Id + " failed: " + why);
    Await(records.SetTableStatus(record.Id, TableStatus::Failed));
    return std::nullopt;
  };
  const std::optional<net::Guid> id = net::Guid::Parse(record.Id);
  if (!id) return fail("its id is not a GUID");
  if (!ReturnEscrows(*id)) return std::nullopt;
  const HostedGame* game = games_.Find(record.Mode);
  if (game == nullptr) return fail("this server hosts no game of mode " + ToString(record.Mode));

  TableSettings settings = planned.timings;
  settings.id = *id;
  settings.mode = record.Mode;
  settings.name = record.Name;
  settings.minPlayers = record.MinPlayers;
  settings.maxPlayers = record.MaxPlayers;
  settings.maxTotalPlayers = record.MaxTotalPlayers;
  settings.terminationTime = record.TerminationTime;
  settings.gameSettings = game->gameSettings(record);
  const TablesManager::TableCreation created = tables.CreateTable(settings);
  if (!created.table) return fail(created.error);
  Await(records.SetTableStatus(record.Id, TableStatus::Active));
  return ServerSupervisor::OpenTable{record.Id, engine::Ref<TableController>(created.table)};
}

int ServerApp::Run(const std::atomic<int>& signals) {
  Logger::LogInfo(DescriptorLimit::RaiseToHardLimit());
  engine::Runtime runtime;
  runtime_ = &runtime;
  runtime.application().SetVersion(SEKA_APP_VERSION);

  backend::BackendOptions backendOptions;
  backendOptions.mode = backend::BackendOptions::Mode::Service;
  std::string backendError;
  if (!options_.backend.ApplyTo(backendOptions, backendError)) {
    Logger::LogError("The backend service: " + backendError);
    return 1;
  }
  auto serviceBackend = std::make_shared<backend::Backend>(std::move(backendOptions));
  const auto status = serviceBackend->CheckStore();
  if (!Await(status, 20) || status.Result() != backend::StoreStatus::Available) {
    Logger::LogError("The backend service " + options_.backend.url + " is not available");
    return 1;
  }

  auto writes = std::make_shared<BackendTableWrites>(serviceBackend, options_.serverId);
  writes_ = writes;
  ServerRecords records(serviceBackend, options_.serverId);
  const ServerNetworkScene::Settings sceneSettings{&options_, &games_, serviceBackend, writes};
  runtime.scenes().Register(ServerNetworkScene::kName, [sceneSettings](engine::Scene& scene) { ServerNetworkScene::Build(scene, sceneSettings); });
  runtime.scenes().LoadScene(ServerNetworkScene::kName);
  StepFrame();  // the scene is built
  StepFrame();  // the network manager has started the server

  engine::Scene* scene = runtime.scenes().GetSceneByName(ServerNetworkScene::kName);
  TablesNetworkManager* manager = scene != nullptr ? scene->FindComponent<TablesNetworkManager>() : nullptr;
  TablesManager* tables = scene != nullptr ? scene->FindComponent<TablesManager>() : nullptr;
  if (manager == nullptr || tables == nullptr || manager->server() == nullptr || !manager->server()->active()) {
    Logger::LogError("The table server could not listen on " + options_.listenAddress + ":" + std::to_string(options_.port));
    return 1;
  }
  const auto* transport = dynamic_cast<const net::TlsServerTransport*>(&manager->server()->transport());
  const std::string fingerprint = transport != nullptr ? transport->fingerprint() : std::string();
  const int port = manager->server()->port();

  const auto registered = records.RegisterServer(options_.publicAddress, port, fingerprint);
  if (!Await(registered) || !registered.IsCompletedSuccessfully()) {
    Logger::LogError("The table server could not register itself as " + options_.serverId);
    return 1;
  }
  const auto assigned = records.AssignedTables();
  if (!Await(assigned) || !assigned.IsCompletedSuccessfully()) {
    Logger::LogError("The tables of server " + options_.serverId + " could not be read: " + assigned.Error());
    Await(records.SetServerStatus(GameServerStatus::Failed));
    return 1;
  }
  std::vector<ServerSupervisor::OpenTable> openTables;
  for (const PlannedTable& planned : PlanTables(assigned.Result())) {
    if (auto open = OpenTable(planned, *tables, records)) openTables.push_back(std::move(*open));
  }
  Await(records.SetServerStatus(GameServerStatus::Active));
  Logger::LogInfo("Table server " + options_.serverId + " is active on port " + std::to_string(port) + " with " +
                  std::to_string(openTables.size()) + " tables");
  std::printf("ready port=%d cert=%s tables=%zu\n", port, fingerprint.c_str(), openTables.size());
  std::fflush(stdout);

  ServerSupervisor& supervisor =
      engine::KeptComponent<ServerSupervisor>(runtime, "ServerSupervisor", signals, engine::Ref<TablesManager>(tables), records, openTables);
  // The server's clock reads the real time from here on, continuing the frames' clock: what is
  // served between frames is stamped when it happens, so two turns never carry the same start.
  const double clockStart = engine::Time::unscaledTime();
  const auto realStart = std::chrono::steady_clock::now();
  manager->server()->SetClock([clockStart, realStart] {
    return clockStart + std::chrono::duration<double>(std::chrono::steady_clock::now() - realStart).count();
  });
  engine::FixedRateDriver driver(runtime, options_.tickRate);
  // Between frames the sockets are served: a command is applied and its state sent when it
  // arrives, not at the next frame.
  driver.SetWait([network = engine::Ref<TablesNetworkManager>(manager)](std::chrono::steady_clock::time_point nextFrame) {
    if (network) network->ServeUntil(nextFrame);
  });
  driver.Run();

  // The quit has returned every table balance; what is left is closed in the backend.
  supervisor.CloseRemaining();
  records.SetServerStatus(GameServerStatus::Terminated);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kExitWriteWaitSeconds);
  while (writes->HasPendingWrites() || records.HasPendingWrites()) {
    if (std::chrono::steady_clock::now() > deadline) {
      Logger::LogError("Backend writes still pending at exit");
      return 1;
    }
    StepFrame();
  }
  Logger::LogInfo("Table server " + options_.serverId + " stopped");
  std::printf("stopped\n");
  std::fflush(stdout);
  return writes->failedWrites() == 0 ? 0 : 1;
}
