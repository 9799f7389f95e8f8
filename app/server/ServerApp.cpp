/*
 * Runs a table server from start to exit. Run checks the backend, claims the server id, builds the
 * network scene, registers the server and opens its tables, then hands over to the fixed-rate
 * driver until the runtime quits. Before and after the driver, waiting is done by stepping frames,
 * since the backend's answers are handled there and the lease is renewed there. The order matters:
 * nothing is written for the server before the claim has given a fence, and the lease is released
 * only after the last table writes are done.
 */
#include "ServerApp.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "Core/GameServerStatus.h"
#include "DescriptorLimit.h"
#include "LeaseKeeper.h"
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
#include "TableOpener.h"
#include "backend/Backend.h"
#include "backend/RandomIds.h"
#include "backend/Result.h"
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
  // A table configured without an id gets a new one at each start, so it is a new table every
  // time; one with an id keeps its record.
  if (record.Id.empty()) record.Id = backend::RandomIds::NewGuid();
  // Counted from this start, so a restart gives a configured table its full hours again.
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
  // A long start (many tables) or exit keeps the lease too.
  if (lease_ != nullptr && lease_->fence() != 0) lease_->RenewIfDue(now, engine::Time::UtcNow());
}

// Reads, judges and claims until the id is held or the attempt is hopeless. Only a failed
// precondition, meaning that the record changed after it was read, leads to another round; a
// refusal, a timeout or any other error ends the start.
bool ServerApp::ClaimLease(LeaseKeeper& lease) {
  // A claim that loses a race with another one is judged again against the winner's record.
  for (int attempt = 0; attempt < 3; ++attempt) {
    const auto read = lease.Read();
    if (!Await(read) || !read.IsCompletedSuccessfully()) {
      Logger::LogError("The record of server " + options_.serverId + " could not be read: " + read.Error());
      return false;
    }
    const std::optional<GameServerData> current =
        read.Result().exists() ? read.Result().ToRecord<GameServerData>() : std::optional<GameServerData>();
    const auto judgement = LeaseKeeper::Judge(options_.serverId, current, lease.holder(), engine::Time::UtcNow(), &LeaseKeeper::ProcessRuns);
    if (judgement.verdict == LeaseKeeper::Verdict::Refuse) {
      Logger::LogError(judgement.message);
      return false;
    }
    const auto claimed = lease.Claim(read.Result(), engine::Time::UtcNow());
    if (!Await(claimed)) {
      Logger::LogError("The claim of server id " + options_.serverId + " got no answer");
      return false;
    }
    if (claimed.IsCompletedSuccessfully()) {
      // The takeover warning is logged only once the claim has succeeded, so a lost race does not
      // report a takeover that never happened.
      if (!judgement.message.empty()) Logger::LogWarning(judgement.message);
      Logger::LogInfo("Server id " + options_.serverId + " is held by " + lease.holder());
      return true;
    }
    if (!backend::HasErrorCode(claimed.Error(), backend::ErrorCode::FailedPrecondition)) {
      Logger::LogError("The claim of server id " + options_.serverId + " failed: " + claimed.Error());
      return false;
    }
  }
  Logger::LogError("Server id " + options_.serverId + " is being claimed by other processes at the same time");
  return false;
}

// Gives the id back so that the next start need not wait out the lease. The release's own outcome
// is not checked, since the start has failed either way; the result is the process's exit code.
int ServerApp::FailStart(LeaseKeeper& lease, GameServerStatus status) {
  Await(lease.Release(engine::Time::UtcNow(), status));
  return 1;
}

// Waits by running frames, because a plain blocking wait would also stop the main-thread
// continuations. True means only that the task has ended, perhaps with an error, so callers that
// care also check IsCompletedSuccessfully. False means that the time ran out while the task was
// still going.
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
    // The last flag marks a table whose id was made up for this start: no later start will ask for
    // that id again.
    planned.push_back(PlannedTable{RecordOf(table, options_.serverId), table.timings.value_or(options_.timings), true, table.record.Id.empty()});
  }
  for (const PokerTableSetup& record : assigned) {
    // Configured tables are planned first and therefore win over their stored records. Ids are
    // compared as parsed values, not as text, and one that does not parse matches nothing. Records
    // added earlier in this loop are searched too, so a repeated id is planned once.
    const bool alsoConfigured = std::any_of(planned.begin(), planned.end(), [&](const PlannedTable& entry) {
      const auto a = net::Guid::Parse(entry.record.Id);
      const auto b = net::Guid::Parse(record.Id);
      return a && b && *a == *b;
    });
    if (!alsoConfigured) planned.push_back(PlannedTable{record, options_.timings, false, false});
  }
  return planned;
}

// Returns the exit code: 0 for a stop in which no table write failed and nothing was left pending,
// otherwise 1. Failures before the claim return directly; later start failures go through
// FailStart to give the id back.
int ServerApp::Run(const std::atomic<int>& signals) {
  Logger::LogInfo(DescriptorLimit::RaiseToHardLimit());
  engine::Runtime runtime;
  runtime_ = &runtime;
  runtime.application().SetVersion(SEKA_APP_VERSION);

  backend::BackendOptions backendOptions;
  backendOptions.mode = backend::BackendOptions::Mode::Service;
  backendOptions.concurrentCalls = options_.backendCalls;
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

  // The length may be a fraction of a second: 1.5 becomes 1500 milliseconds.
  LeaseKeeper lease(serviceBackend, options_.serverId, std::chrono::milliseconds(static_cast<long long>(options_.leaseSeconds * 1000)));
  if (!ClaimLease(lease)) return 1;
  // Set only after the claim, and from here on every stepped frame also renews the lease when it
  // is due.
  lease_ = &lease;
  auto writes = std::make_shared<BackendTableWrites>(serviceBackend, options_.serverId);
  // Must come before the writes object is shared with the records and the scene, so that their
  // commits carry the claimed fence.
  writes->SetLeaseFence(lease.fence());
  writes_ = writes;
  ServerRecords records(serviceBackend, options_.serverId, writes);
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
    return FailStart(lease, GameServerStatus::Failed);
  }
  const auto* transport = dynamic_cast<const net::TlsServerTransport*>(&manager->server()->transport());
  // Stays empty when the transport is not the TLS one.
  const std::string fingerprint = transport != nullptr ? transport->fingerprint() : std::string();
  const int port = manager->server()->port();

  const auto registered = records.RegisterServer(options_.publicAddress, port, fingerprint);
  if (!Await(registered) || !registered.IsCompletedSuccessfully()) {
    Logger::LogError("The table server could not register itself as " + options_.serverId);
    return FailStart(lease, GameServerStatus::Failed);
  }
  const auto assigned = records.AssignedTables(engine::Time::UtcNow());
  if (!Await(assigned) || !assigned.IsCompletedSuccessfully()) {
    Logger::LogError("The tables of server " + options_.serverId + " could not be read: " + assigned.Error());
    return FailStart(lease, GameServerStatus::Failed);
  }
  // Created before the opener, whose callback passes each opened table to it by reference; that is
  // why its own list starts empty.
  ServerSupervisor& supervisor = engine::KeptComponent<ServerSupervisor>(runtime, "ServerSupervisor", signals, engine::Ref<TablesManager>(tables),
                                                                         records, lease, std::vector<ServerSupervisor::OpenTable>{});
  TableOpener& opener = engine::KeptComponent<TableOpener>(runtime, "TableOpener", games_, engine::Ref<TablesManager>(tables), records, *writes,
                                                           [&supervisor](ServerSupervisor::OpenTable open) { supervisor.Add(std::move(open)); });
  for (const PlannedTable& planned : PlanTables(assigned.Result())) {
    opener.Open(TableOpener::Request{planned.record, planned.timings, planned.configured, planned.endsForGood});
  }
  while (!opener.idle()) StepFrame();
  opener.ListenForAssignedTables(serviceBackend->documents(), options_.serverId, options_.timings);
  Await(records.SetServerStatus(GameServerStatus::Active));
  const int opened = opener.openedCount();
  Logger::LogInfo("Table server " + options_.serverId + " is active on port " + std::to_string(port) + " with " + std::to_string(opened) +
                  " tables");
  std::printf("ready port=%d cert=%s tables=%d\n", port, fingerprint.c_str(), opened);
  // Stdout is buffered when it goes to a pipe or a file; without the flush, a process waiting for
  // the ready line might not see it.
  std::fflush(stdout);

  // The server's clock reads the real time from here on, continuing the frames' clock: what is
  // served between frames is stamped when it happens, so two turns never carry the same start.
  const double clockStart = engine::Time::unscaledTime();
  const auto realStart = std::chrono::steady_clock::now();
  // If the frames' clock stood at 3.2 when the driver took over, a command served half a second
  // later is stamped 3.7.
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
  // After a takeover the record belongs to another process, so nothing is closed or released here.
  if (lease.lost()) return 1;

  // The quit has returned every table balance; what is left is closed in the backend, and the
  // id is free for the next start at once.
  supervisor.CloseRemaining();
  // One deadline covers both waits below: if the table writes take 10 of the 15 seconds, the
  // release has 5 left.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kExitWriteWaitSeconds);
  const auto drain = [&](const auto& busy) {
    while (busy()) {
      if (std::chrono::steady_clock::now() > deadline) {
        Logger::LogError("Backend writes still pending at exit");
        return false;
      }
      StepFrame();
    }
    return true;
  };
  // On a timeout the lease is not released, so another host must wait until it runs out before
  // taking the id.
  if (!drain([&] { return writes->HasPendingWrites() || records.HasPendingWrites(); })) return 1;
  // Released last, because a new holder lowers the fence and any write of this process still on
  // its way would then be refused.
  const auto released = lease.Release(engine::Time::UtcNow(), GameServerStatus::Terminated);
  // Stops the renewals, so the frames stepped while waiting for the release do not extend the
  // lease again.
  lease_ = nullptr;
  if (!drain([&] { return !released.IsCompleted(); })) return 1;
  if (!released.IsCompletedSuccessfully()) Logger::LogError("The lease of server " + options_.serverId + " could not be released: " + released.Error());
  Logger::LogInfo("Table server " + options_.serverId + " stopped");
  std::printf("stopped\n");
  std::fflush(stdout);
  return writes->failedWrites() == 0 ? 0 : 1;
}
