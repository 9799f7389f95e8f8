/*
 * Runs a table server's upkeep from the frame loop: each Update renews the lease, then works off
 * termination signals, then reports tables whose objects are gone. Signals arrive as a counter
 * that is only read here; handledSignals_ trails behind it, so each signal is handled once and in
 * order. After the lease is lost, only the renewal call goes on and no table is marked any more.
 */
#include "ServerSupervisor.h"

#include "Core/TableStatus.h"
#include "LeaseKeeper.h"
#include "Logger/Logger.h"
#include "Networking/TablesManager.h"
#include "ServerRecords.h"
#include "engine/Application.h"
#include "engine/Time.h"

ServerSupervisor::ServerSupervisor(const std::atomic<int>& signals, engine::Ref<TablesManager> tables, ServerRecords& records,
                                   LeaseKeeper& lease, std::vector<OpenTable> openTables)
    : signals_(signals), tables_(std::move(tables)), records_(records), lease_(lease), openTables_(std::move(openTables)) {}

void ServerSupervisor::Update() {
  lease_.RenewIfDue(std::chrono::steady_clock::now(), engine::Time::UtcNow());
  if (lease_.lost()) {
    // Update may run again before the process ends, so the flag keeps the message and the quit to
    // one time.
    if (!leaseLost_) {
      leaseLost_ = true;
      Logger::LogError("Another process has claimed server id " + records_.serverId() +
                       ": quitting at once (this process can no longer write its tables or chips)");
      engine::Application::Quit();
    }
    return;
  }
  // If two signals arrive between two frames, OnSignal runs with 1 and then with 2, so the soft
  // termination still starts before it is forced.
  const int received = signals_.load();
  while (handledSignals_ < received) OnSignal(++handledSignals_);
  MarkClosedTables();
}

void ServerSupervisor::OnSignal(int count) {
  // With no tables manager there is nothing to end softly, so even the first signal quits.
  if (!tables_ || count >= 3) {
    Logger::LogWarning("Quitting at once");
    engine::Application::Quit();
    return;
  }
  if (count == 1) {
    Logger::LogInfo("Terminating softly: every table ends at its next tick or at the end of its game");
    tables_->StartSoftTermination();
    for (const OpenTable& open : openTables_) records_.SetTableStatus(open.id, TableStatus::Terminating);
  } else {
    Logger::LogInfo("Forcing the termination");
    tables_->ForceTerminate();
  }
}

void ServerSupervisor::MarkClosedTables() {
  // An entry leaves the list as soon as its write is queued, so a closed table is marked once.
  std::erase_if(openTables_, [this](const OpenTable& open) {
    if (open.table) return false;
    MarkTerminated(open);
    return true;
  });
}

void ServerSupervisor::MarkTerminated(const OpenTable& open) {
  const auto now = engine::Time::UtcNow();
  records_.MarkTableTerminated(open.id, now, open.endsForGood ? std::optional(now) : std::nullopt);
}

void ServerSupervisor::CloseRemaining() {
  if (!leaseLost_) {
    for (const OpenTable& open : openTables_) MarkTerminated(open);
  }
  // Emptied so that a later call or Update does not mark the same tables again.
  openTables_.clear();
}
