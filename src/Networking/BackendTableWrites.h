#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "Networking/TableBackendWrites.h"
#include "tasks/Task.h"

namespace backend {
class Backend;
class DocumentRef;
}

// The table framework's writes against the backend, with the service identity of the table
// server process. Each call queues its write on the backend's worker and returns at once; the
// worker commits them in call order. A failed write is logged as an error. Before the process
// exits it waits until HasPendingWrites() is false (the frame loop must keep running meanwhile:
// completions are delivered on the main thread). A buy-in stays pending until the frame in
// which its caller has had the answer, so that what the caller writes on it is tracked too.
//
// A buy-in is a conditional debit of the balance (it never takes it below 0); a refusal is
// an answer, not a failed write.
//
// Where things are kept: balances, counters, the active game and the last online moment in
// users/{uid}/states/readonly (balance, gamesPlayedCount, gamesWonCount, allTimeCommission,
// activeGame, lastOnlineTime); a table's commission total and counts in tables/{id}
// (CommissionBalance, PlayersCount, ViewersCount); one matches/{id} document per finished game.
class BackendTableWrites final : public TableBackendWrites {
 public:
  explicit BackendTableWrites(std::shared_ptr<backend::Backend> backend) : backend_(std::move(backend)) {}

  void ReturnBalance(const std::string& userId, std::int64_t amount) override;
  tasks::Task<bool> TakeBalance(const std::string& userId, std::int64_t amount) override;
  void UpdateOnlineTime(const std::string& userId, std::chrono::system_clock::time_point utcNow) override;
  void SetActiveGame(const std::string& userId, const std::optional<net::Guid>& tableId) override;
  void IncrementPlayerGamesCount(const std::string& userId, bool hasWon) override;
  void IncrementPlayerAllTimeCommission(const std::string& userId, std::int64_t value) override;
  void IncrementCommissionBalance(const net::Guid& tableId, std::int64_t value) override;
  void UpdatePlayersCount(const net::Guid& tableId, int playersCount, int viewersCount) override;
  void SendMatchHistory(const MatchHistory& match) override;

  // Writes issued and not yet completed (their failure, if any, not yet logged).
  bool HasPendingWrites();
  std::size_t failedWrites() const { return *failed_; }

 private:
  backend::DocumentRef Readonly(const std::string& userId) const;
  void Track(const std::string& what, const tasks::Task<void>& write);
  void DropCompleted();

  std::shared_ptr<backend::Backend> backend_;
  std::vector<tasks::Task<void>> pending_;
  std::shared_ptr<std::size_t> failed_ = std::make_shared<std::size_t>(0);
};
