#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Networking/TableBackendWrites.h"

namespace tabletest {

// A backend that keeps what the table server wrote: account totals and escrows moved by
// returns, buy-ins and settlements, and every call in order as text ("Return u1 100", "Take u1 100", "Refused u1 100",
// "ActiveGame u1 <id>", ...). A buy-in is decided at once, in call order (the debit lands in the
// account then, or is refused when the account would go below 0), and answered like the real
// backend answers: the task completes in a later frame.
class RecordingBackendWrites final : public TableBackendWrites {
 public:
  // Account totals by user id (a user without entry starts at 0).
  std::map<std::string, std::int64_t> accounts;
  std::map<std::string, std::optional<net::Guid>> activeGames;
  std::map<net::Guid, std::pair<int, int>> playersCounts;
  std::vector<MatchHistory> matches;
  std::vector<std::string> calls;
  // Chips taken from accounts whose answer has not reached the table yet.
  std::shared_ptr<std::int64_t> debitsInFlight = std::make_shared<std::int64_t>(0);

  // Escrows by user id, of every table.
  std::map<std::string, std::int64_t> escrows;
  std::vector<TableMoneyCommit> commits;

  void OpenEscrow(const net::Guid& tableId, const std::string& userId) override;
  tasks::Task<bool> TakeBalance(const net::Guid& tableId, const std::string& userId, std::int64_t amount) override;
  // Applies the commit and records its parts: "Return u1 100" per credit, "Commission <table>
  // 5", "PlayerCommission u1 5", "Games u1 won|lost", "Match <id>".
  void CommitMoney(const TableMoneyCommit& commit) override;
  void UpdateOnlineTime(const std::string& userId, std::chrono::system_clock::time_point utcNow) override;
  void SetActiveGame(const std::string& userId, const std::optional<net::Guid>& tableId) override;
  void UpdatePlayersCount(const net::Guid& tableId, int playersCount, int viewersCount) override;

  // Calls whose text begins with `prefix`.
  std::size_t Count(const std::string& prefix) const;

  // The debit of a fake account into a fake escrow: taken when the account covers `amount`,
  // refused otherwise; the answer completes at the next frame's drain (so a continuation on it
  // runs a frame later still). `inFlight` holds the chips taken until the caller has had the answer.
  static tasks::Task<bool> Debit(std::int64_t& account, std::int64_t& escrow, std::int64_t amount, const std::shared_ptr<std::int64_t>& inFlight);
};

}  // namespace tabletest
