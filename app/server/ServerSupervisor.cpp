#include "ServerSupervisor.h"

#include "Core/TableStatus.h"
#include "Logger/Logger.h"
#include "Networking/TablesManager.h"
#include "ServerRecords.h"
#include "engine/Application.h"
#include "engine/Time.h"

ServerSupervisor::ServerSupervisor(const std::atomic<int>& signals, engine::Ref<TablesManager> tables, ServerRecords& records,
                                   std::vector<OpenTable> openTables)
    : signals_(signals), tables_(std::move(tables)), records_(records), openTables_(std::move(openTables)) {}

void ServerSupervisor::Update() {
  const int received = signals_.load();
  while (handledSignals_ < received) OnSignal(++handledSignals_);
  MarkClosedTables();
}

void ServerSupervisor::OnSignal(int count) {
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
  std::erase_if(openTables_, [this](const OpenTable& open) {
    if (open.table) return false;
    records_.MarkTableTerminated(open.id, engine::Time::UtcNow());
    return true;
  });
}

void ServerSupervisor::CloseRemaining() {
  for (const OpenTable& open : openTables_) records_.MarkTableTerminated(open.id, engine::Time::UtcNow());
  openTables_.clear();
}
