#include "ServerRecords.h"

#include <algorithm>

#include "backend/Backend.h"
#include "backend/FieldWriter.h"
#include "engine/Log.h"

ServerRecords::ServerRecords(std::shared_ptr<backend::Backend> backend, std::string serverId)
    : backend_(std::move(backend)), serverId_(std::move(serverId)) {}

backend::DocumentRef ServerRecords::Table(const std::string& tableId) const { return backend_->documents().Collection("tables").Doc(tableId); }

tasks::Task<void> ServerRecords::Track(const std::string& what, tasks::Task<void> write) {
  std::erase_if(pending_, [](const tasks::Task<void>& task) { return task.IsCompleted(); });
  tasks::Task<void> logged = write.ContinueWithOnMainThread([what](const tasks::Task<void>& done) {
    if (!done.IsCompletedSuccessfully()) {
      engine::Log::Error("Backend write failed (" + what + "): " + (done.IsFaulted() ? done.Error() : std::string("canceled")));
    }
  });
  pending_.push_back(logged);
  return write;
}

bool ServerRecords::HasPendingWrites() {
  std::erase_if(pending_, [](const tasks::Task<void>& task) { return task.IsCompleted(); });
  return !pending_.empty();
}

tasks::Task<void> ServerRecords::RegisterServer(const std::string& ipAddress, int port, const std::string& certSha256) {
  GameServerData record;
  record.Id = serverId_;
  record.IpAddress = ipAddress;
  record.Port = port;
  record.Status = GameServerStatus::Initiating;
  backend::Map fields = backend::ToFields(record);
  fields["CertSha256"] = certSha256;
  return Track("server " + serverId_, backend_->documents().Collection("servers").Doc(serverId_).Set(std::move(fields)));
}

tasks::Task<void> ServerRecords::SetServerStatus(GameServerStatus status) {
  return Track("status of server " + serverId_,
               backend_->documents().Collection("servers").Doc(serverId_).Update({{"Status", backend::ToValue(status)}}));
}

tasks::Task<std::vector<PokerTableSetup>> ServerRecords::AssignedTables() const {
  return backend_->documents()
      .Collection("tables")
      .EqualTo("GameServerId", serverId_)
      .Get()
      .ContinueWithOnMainThread([](const tasks::Task<backend::QueryResult>& read) {
        if (!read.IsCompletedSuccessfully()) throw std::runtime_error(read.IsFaulted() ? read.Error() : "the query was canceled");
        std::vector<PokerTableSetup> tables;
        for (const backend::Document& document : read.Result().documents) {
          auto table = document.ToRecord<PokerTableSetup>();
          // A Failed table is tried again: this build may host what the last one could not.
          if (!table || table->Status == TableStatus::Terminated) continue;
          table->Id = document.id();  // the document id is the table's id
          tables.push_back(std::move(*table));
        }
        return tables;
      });
}

tasks::Task<void> ServerRecords::WriteTable(const PokerTableSetup& table) {
  return Track("table " + table.Id, Table(table.Id).Set(backend::ToFields(table)));
}

tasks::Task<void> ServerRecords::TakeOver(const std::string& tableId) {
  return Track("table " + tableId,
               Table(tableId).Update({{"GameServerId", serverId_}, {"Status", backend::ToValue(TableStatus::Initiating)}}));
}

tasks::Task<void> ServerRecords::SetTableStatus(const std::string& tableId, TableStatus status) {
  return Track("status of table " + tableId, Table(tableId).Update({{"Status", backend::ToValue(status)}}));
}

tasks::Task<void> ServerRecords::MarkTableTerminated(const std::string& tableId, std::chrono::system_clock::time_point utcNow) {
  return Track("status of table " + tableId, Table(tableId).Update({{"Status", backend::ToValue(TableStatus::Terminated)},
                                                                    {"TerminatedTime", backend::ToValue(utcNow)},
                                                                    {"PlayersCount", 0},
                                                                    {"ViewersCount", 0}}));
}
