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
class ServerRecords;
namespace net {
class Guid;
}
class TablesManager;

// The table server's start path. Run opens the backend with the service identity, starts the
// server on its port, registers servers/{id} (Initiating) with its certificate fingerprint,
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
  };

  std::vector<PlannedTable> PlanTables(const std::vector<PokerTableSetup>& assigned) const;
  // Opens one table; its id when it is open.
  std::optional<ServerSupervisor::OpenTable> OpenTable(const PlannedTable& planned, TablesManager& tables, ServerRecords& records);
  // Steps frames until the task completes; false after `seconds`.
  template <class T>
  bool Await(const T& task, double seconds = 15);
  void StepFrame();
  // Gives every escrow left at the table back to its user; false (logged) when that failed.
  bool ReturnEscrows(const net::Guid& tableId);

  ServerOptions options_;
  HostedGames games_;
  engine::Runtime* runtime_ = nullptr;
  std::shared_ptr<BackendTableWrites> writes_;
  std::chrono::steady_clock::time_point lastFrame_ = std::chrono::steady_clock::now();
};
