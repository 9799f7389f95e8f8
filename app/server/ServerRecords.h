#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Core/GameServerStatus.h"
#include "Core/TableStatus.h"
#include "FirebaseClient/FirebaseObjects.h"
#include "backend/Value.h"
#include "tasks/Task.h"

namespace backend {
class Backend;
class DocumentRef;
}
class BackendTableWrites;

// What a table server keeps in the backend about itself and its tables: its servers/{id}
// document (with the CertSha256 fingerprint clients pin) and the Status of the tables/{id}
// documents it hosts. Every write is fenced like the money commits (BackendTableWrites'
// FencedBatch), so a process whose id was taken over changes none of them. Every call queues a
// write and returns its task; Pending() tells whether any has not completed yet.
class ServerRecords {
 public:
  ServerRecords(std::shared_ptr<backend::Backend> backend, std::string serverId, std::shared_ptr<BackendTableWrites> writes);

  const std::string& serverId() const { return serverId_; }

  // The address and fingerprint of the server that holds the id's lease (LeaseKeeper).
  tasks::Task<void> RegisterServer(const std::string& ipAddress, int port, const std::string& certSha256);
  tasks::Task<void> SetServerStatus(GameServerStatus status);

  // The stored tables assigned to this server that it should open at its start: every one that
  // has not ended, and the Terminated ones whose termination time is still ahead (a stop of the
  // server ended them, not their time); a Failed one is tried again.
  tasks::Task<std::vector<PokerTableSetup>> AssignedTables(std::chrono::system_clock::time_point utcNow) const;
  // Writes the whole table record (a configured table).
  tasks::Task<void> WriteTable(const PokerTableSetup& table);
  // Takes an assigned table over: this server's id and the Initiating status.
  tasks::Task<void> TakeOver(const std::string& tableId);
  tasks::Task<void> SetTableStatus(const std::string& tableId, TableStatus status);
  // Terminated, with the moment, and no one at it any more; with `endsAt` its termination time
  // becomes that moment as well.
  tasks::Task<void> MarkTableTerminated(const std::string& tableId, std::chrono::system_clock::time_point utcNow,
                                        std::optional<std::chrono::system_clock::time_point> endsAt = std::nullopt);

  bool HasPendingWrites();

 private:
  backend::DocumentRef Table(const std::string& tableId) const;
  tasks::Task<void> Track(const std::string& what, tasks::Task<void> write);
  tasks::Task<void> FencedUpdate(const std::string& what, const backend::DocumentRef& document, backend::Map fields);

  std::shared_ptr<backend::Backend> backend_;
  std::string serverId_;
  std::shared_ptr<BackendTableWrites> writes_;
  std::vector<tasks::Task<void>> pending_;
};
