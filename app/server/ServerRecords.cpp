/*
 * Builds the backend writes with which a table server reports on itself and its tables, and the
 * query that finds the tables assigned to it. A write starts from a fenced batch, gains a single
 * update or set, and is committed through Track, which logs a failure and remembers the write
 * until it is done. Callers get the write's own task, so they may wait for it or drop it and still
 * have a failure logged. AssignedTables only reads, so it passes by both the fence and the pending
 * list.
 */
#include "ServerRecords.h"

#include <algorithm>

#include "Networking/BackendTableWrites.h"
#include "backend/Backend.h"
#include "backend/FieldWriter.h"
#include "engine/Log.h"

ServerRecords::ServerRecords(std::shared_ptr<backend::Backend> backend, std::string serverId, std::shared_ptr<BackendTableWrites> writes)
    : backend_(std::move(backend)), serverId_(std::move(serverId)), writes_(std::move(writes)) {}

backend::DocumentRef ServerRecords::Table(const std::string& tableId) const { return backend_->documents().Collection("tables").Doc(tableId); }

// The list keeps the logging continuation, not the write itself, so a write counts as pending
// until its failure has been logged too. The caller gets the original task, because the
// continuation ends normally even when the write failed. Completed entries are swept out first, so
// the list does not grow with every write of a long run.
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

// The tracked tasks are main-thread continuations: a loop that waits for this to turn false must
// let them run meanwhile.
bool ServerRecords::HasPendingWrites() {
  std::erase_if(pending_, [](const tasks::Task<void>& task) { return task.IsCompleted(); });
  return !pending_.empty();
}

tasks::Task<void> ServerRecords::FencedUpdate(const std::string& what, const backend::DocumentRef& document, backend::Map fields) {
  backend::WriteBatch batch = writes_->FencedBatch();
  // Update changes just the fields given and leaves the rest of the document alone.
  batch.Update(document, std::move(fields));
  return Track(what, batch.Commit());
}

tasks::Task<void> ServerRecords::RegisterServer(const std::string& ipAddress, int port, const std::string& certSha256) {
  // An update: the lease fields the claim wrote stay.
  return FencedUpdate("server " + serverId_, backend_->documents().Collection("servers").Doc(serverId_),
                      {{"Id", serverId_},
                       {"IpAddress", ipAddress},
                       {"Port", port},
                       {"CertSha256", certSha256},
                       {"Status", backend::ToValue(GameServerStatus::Initiating)}});
}

tasks::Task<void> ServerRecords::SetServerStatus(GameServerStatus status) {
  return FencedUpdate("status of server " + serverId_, backend_->documents().Collection("servers").Doc(serverId_),
                      {{"Status", backend::ToValue(status)}});
}

tasks::Task<std::vector<PokerTableSetup>> ServerRecords::AssignedTables(std::chrono::system_clock::time_point utcNow) const {
  return backend_->documents()
      .Collection("tables")
      .EqualTo("GameServerId", serverId_)
      .Get()
      .ContinueWithOnMainThread([utcNow](const tasks::Task<backend::QueryResult>& read) {
        // A failed read is not logged here; the throw leaves it to whoever holds the returned
        // task.
        if (!read.IsCompletedSuccessfully()) throw std::runtime_error(read.IsFaulted() ? read.Error() : "the query was canceled");
        std::vector<PokerTableSetup> tables;
        for (const backend::Document& document : read.Result().documents) {
          // A document that does not convert is skipped, not treated as a failure of the whole
          // query. For a Terminated table whose termination time is 18:00, a start at 17:30
          // returns it and one at 18:00 sharp does not; the time is not looked at for any other
          // status.
          auto table = document.ToRecord<PokerTableSetup>();
          // A Failed table is tried again: this build may host what the last one could not.
          // A table that a stop of its server ended before its time opens again.
          if (!table || (table->Status == TableStatus::Terminated && table->TerminationTime <= utcNow)) continue;
          table->Id = document.id();  // the document id is the table's id
          tables.push_back(std::move(*table));
        }
        return tables;
      });
}

tasks::Task<void> ServerRecords::WriteTable(const PokerTableSetup& table) {
  backend::WriteBatch batch = writes_->FencedBatch();
  // Set with every field of the record, where the other writes name only what they change.
  batch.Set(Table(table.Id), backend::ToFields(table));
  return Track("table " + table.Id, batch.Commit());
}

tasks::Task<void> ServerRecords::TakeOver(const std::string& tableId) {
  // Owner and status go in one update, so no reader sees the new server id beside the old status.
  return FencedUpdate("table " + tableId, Table(tableId), {{"GameServerId", serverId_}, {"Status", backend::ToValue(TableStatus::Initiating)}});
}

tasks::Task<void> ServerRecords::SetTableStatus(const std::string& tableId, TableStatus status) {
  return FencedUpdate("status of table " + tableId, Table(tableId), {{"Status", backend::ToValue(status)}});
}

tasks::Task<void> ServerRecords::MarkTableTerminated(const std::string& tableId, std::chrono::system_clock::time_point utcNow,
                                                     std::optional<std::chrono::system_clock::time_point> endsAt) {
  backend::Map fields{{"Status", backend::ToValue(TableStatus::Terminated)},
                      {"TerminatedTime", backend::ToValue(utcNow)},
                      {"PlayersCount", 0},
                      {"ViewersCount", 0}};
  // Ending the time as well keeps AssignedTables from returning the table at a later start;
  // without it the stored termination time stands and may still be ahead.
  if (endsAt) fields["TerminationTime"] = backend::ToValue(*endsAt);
  return FencedUpdate("status of table " + tableId, Table(tableId), std::move(fields));
}
