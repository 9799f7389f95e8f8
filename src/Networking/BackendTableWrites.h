#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Networking/TableBackendWrites.h"
#include "backend/WriteBatch.h"
#include "tasks/Task.h"

namespace backend {
class Backend;
class DocumentRef;
}

// The table framework's writes against the backend, with the service identity of the table
// server process. Each call queues its write on the backend's call threads and returns at once.
// Writes are committed in call order where it matters: every money write of one table (escrows,
// buy-ins, results, returns) in the order of the calls, and any two writes of one document;
// writes of different tables and players overlap. A failed write is logged as an error. Every
// money commit (escrows, buy-ins, results, returns) carries a commit id of its own and is sent
// again with it until the backend answers, keeping its place before the table's later money
// commits: the backend applies an id once, so an answer lost on the way neither loses the
// chips nor counts them twice; a refusal (a failed precondition) is an answer and is not sent
// again. Before the process exits it waits until
// HasPendingWrites() is false (the frame loop must keep running meanwhile: completions are
// delivered on the main thread). A buy-in stays pending until the frame in which its caller has
// had the answer, so that what the caller writes on it is tracked too.
//
// A buy-in is a conditional debit of the balance (it never takes it below 0); a refusal is
// an answer, not a failed write.
//
// Where things are kept: balances, counters, the active game and the last online moment in
// users/{uid}/states/readonly (balance, gamesPlayedCount, gamesWonCount, allTimeCommission,
// activeGame, lastOnlineTime); a table's commission total and counts in tables/{id}
// (CommissionBalance, PlayersCount, ViewersCount); one matches/{id} document per finished game;
// the chips a user holds at a table in escrows/{tableId}_{userId} (TableId, UserId, ServerId of
// the server that wrote it, Amount).
//
// Fencing: once the server holds the lease of its id (SetLeaseFence), every money commit also
// checks that no other process has claimed the id since, and fails (changing nothing) when one
// has, so a server that lost its id can no longer move chips.
class BackendTableWrites final : public TableBackendWrites {
 public:
  // An escrow as stored.
  struct Escrow {
    std::string userId;
    std::string serverId;
    std::int64_t amount = 0;
  };

  BackendTableWrites(std::shared_ptr<backend::Backend> backend, std::string serverId = {});

  void OpenEscrow(const net::Guid& tableId, const std::string& userId) override;
  tasks::Task<bool> TakeBalance(const net::Guid& tableId, const std::string& userId, std::int64_t amount) override;
  void CommitMoney(const TableMoneyCommit& commit) override;
  void UpdateOnlineTime(const std::string& userId, std::chrono::system_clock::time_point utcNow) override;
  void SetActiveGame(const std::string& userId, const std::optional<net::Guid>& tableId) override;
  void UpdatePlayersCount(const net::Guid& tableId, int playersCount, int viewersCount) override;

  // From now on every money commit checks that servers/{serverId}'s LeaseFence is still at
  // least `fence` (it drops by one at every claim of the id).
  void SetLeaseFence(std::int64_t fence) { leaseFence_ = fence; }
  // A batch that commits only while this server still holds its id (the check above), for
  // every write of the server's own records too.
  backend::WriteBatch FencedBatch() const;
  // A fenced batch kept in order with every other money write of the table.
  backend::WriteBatch MoneyBatch(const net::Guid& tableId) const;

  // The escrows stored for a table, whoever wrote them.
  tasks::Task<std::vector<Escrow>> ReadEscrows(const net::Guid& tableId) const;
  // Gives every one of these escrows of the table back to its user's account and deletes it, in
  // one commit: what a server does before it opens a table again.
  tasks::Task<void> ReturnEscrows(const net::Guid& tableId, const std::vector<Escrow>& escrows);

  // Writes issued and not yet completed (their failure, if any, not yet logged).
  bool HasPendingWrites() { return tracking_->HasPending(); }
  std::size_t failedWrites() const { return tracking_->failed; }

 private:
  // The writes in flight and the failures, shared with the continuations that log them.
  struct Tracking {
    std::vector<tasks::Task<void>> pending;
    std::size_t failed = 0;
    void Add(tasks::Task<void> task);
    bool HasPending();
  };

  backend::DocumentRef Readonly(const std::string& userId) const;
  backend::DocumentRef EscrowOf(const net::Guid& tableId, const std::string& userId) const;
  void Track(const std::string& what, const tasks::Task<void>& write);

  std::shared_ptr<backend::Backend> backend_;
  std::string serverId_;
  std::optional<std::int64_t> leaseFence_;
  std::shared_ptr<Tracking> tracking_ = std::make_shared<Tracking>();
};
