#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FirebaseClient/FirebaseObjects.h"
#include "HostedGames.h"
#include "Networking/TableSettings.h"
#include "ServerOptions.h"
#include "ServerSupervisor.h"

namespace engine {
class Runtime;
}
class BackendTableWrites;
class LeaseKeeper;
class ServerRecords;
namespace net {
class Guid;
}
class TablesManager;

// The table server's start path. Run opens the backend with the service identity, claims the
// lease of its server id (LeaseKeeper; a live holder elsewhere: a clear message and exit code
// 1), starts the server on its port, registers servers/{id} (Initiating) with its certificate
// fingerprint,
// opens its tables (the configured ones and the stored ones assigned to it: Initiating, then
// Active, or Failed with a logged reason), marks itself Active and prints one line on stdout:
//   ready port=<port> cert=<sha256> tables=<count>
// It then ticks at the tick rate until the tables manager quits after a termination (see
// ServerSupervisor), marks what is left Terminated, waits for every backend write and returns
// the exit code (0, or 1 when it could not start).
class ServerApp {
 public:
  ServerApp(ServerOptions options, HostedGames games) : options_(std::move(options)), games_(std::move(games)) {}

  int Run(const std::atomic<int>& signals);

 private:
  // The tables to host, as records, with the settings whose timings each uses.
  struct PlannedTable {
    PokerTableSetup record;
    TableSettings timings;
    bool configured = false;
    bool endsForGood = false;  // configured without an id: made anew at every start
  };

  std::vector<PlannedTable> PlanTables(const std::vector<PokerTableSetup>& assigned) const;
  // Steps frames until the task completes; false after `seconds`.
  template <class T>
  bool Await(const T& task, double seconds = 15);
  void StepFrame();
  // Claims the server id's lease; false (logged, naming the holder) when it may not.
  bool ClaimLease(LeaseKeeper& lease);
  // Gives the lease up on a start that failed after the claim; returns 1.
  int FailStart(LeaseKeeper& lease, GameServerStatus status);

  ServerOptions options_;
  HostedGames games_;
  engine::Runtime* runtime_ = nullptr;
  std::shared_ptr<BackendTableWrites> writes_;
  LeaseKeeper* lease_ = nullptr;
  std::chrono::steady_clock::time_point lastFrame_ = std::chrono::steady_clock::now();
};
