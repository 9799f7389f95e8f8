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

// A backend that keeps what the table server wrote: account totals moved by returns and
// buy-ins, and every call in order as text ("Return u1 100", "Take u1 100", "Refused u1 100",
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

  void ReturnBalance(const std::string& userId, std::int64_t amount) override;
  tasks::Task<bool> TakeBalance(const std::string& userId, std::int64_t amount) override;
  void UpdateOnlineTime(const std::string& userId, std::chrono::system_clock::time_point utcNow) override;
  void SetActiveGame(const std::string& userId, const std::optional<net::Guid>& tableId) override;
  void IncrementPlayerGamesCount(const std::string& userId, bool hasWon) override;
  void IncrementPlayerAllTimeCommission(const std::string& userId, std::int64_t value) override;
  void IncrementCommissionBalance(const net::Guid& tableId, std::int64_t value) override;
  void UpdatePlayersCount(const net::Guid& tableId, int playersCount, int viewersCount) override;
  void SendMatchHistory(const MatchHistory& match) override;

  // Calls whose text begins with `prefix`.
  std::size_t Count(const std::string& prefix) const;

  // The debit of a fake account: taken when it covers `amount`, refused otherwise; the answer
  // completes at the next frame's drain (so a continuation on it runs a frame later still).
  // `inFlight` holds the chips taken until the caller has had the answer.
  static tasks::Task<bool> Debit(std::int64_t& account, std::int64_t amount, const std::shared_ptr<std::int64_t>& inFlight);
};

}  // namespace tabletest
