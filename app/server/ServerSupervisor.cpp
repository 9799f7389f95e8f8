#include "ServerSupervisor.h"

#include "Core/TableStatus.h"
#include "Logger/Logger.h"
#include "Networking/TablesManager.h"
#include "ServerRecords.h"
#include "engine/Application.h"
#include "engine/Time.h"
#include "net/Guid.h"

ServerSupervisor::ServerSupervisor(const std::atomic<int>& signals, engine::Ref<TablesManager> tables, ServerRecords& records,
                                   std::vector<std::string> openTableIds)
    : signals_(signals), tables_(std::move(tables)), records_(records), openTableIds_(std::move(openTableIds)) {}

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
    for (const std::string& id : openTableIds_) records_.SetTableStatus(id, TableStatus::Terminating);
  } else {
    Logger::LogInfo("Forcing the termination");
    tables_->ForceTerminate();
  }
}

void ServerSupervisor::MarkClosedTables() {
  std::erase_if(openTableIds_, [this](const std::string& id) {
    const auto guid = net::Guid::Parse(id);
    if (tables_ && guid && tables_->FindTable(*guid) != nullptr) return false;
    records_.MarkTableTerminated(id, engine::Time::UtcNow());
    return true;
  });
}

void ServerSupervisor::CloseRemaining() {
  for (const std::string& id : openTableIds_) records_.MarkTableTerminated(id, engine::Time::UtcNow());
  openTableIds_.clear();
}
