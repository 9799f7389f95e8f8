#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Networking/TableBackendWrites.h"

namespace tabletest {

// A backend that keeps what the table server wrote: account totals moved by returns and
// buy-ins, and every call in order as text ("Return u1 100", "ActiveGame u1 <id>", ...).
class RecordingBackendWrites final : public TableBackendWrites {
 public:
  // Account totals by user id (a user without entry starts at 0).
  std::map<std::string, std::int64_t> accounts;
  std::map<std::string, std::optional<net::Guid>> activeGames;
  std::map<net::Guid, std::pair<int, int>> playersCounts;
  std::vector<MatchHistory> matches;
  std::vector<std::string> calls;

  void ReturnBalance(const std::string& userId, std::int64_t amount) override;
  void TakeBalance(const std::string& userId, std::int64_t amount) override;
  void UpdateOnlineTime(const std::string& userId, std::chrono::system_clock::time_point utcNow) override;
  void SetActiveGame(const std::string& userId, const std::optional<net::Guid>& tableId) override;
  void IncrementPlayerGamesCount(const std::string& userId, bool hasWon) override;
  void IncrementPlayerAllTimeCommission(const std::string& userId, std::int64_t value) override;
  void IncrementCommissionBalance(const net::Guid& tableId, std::int64_t value) override;
  void UpdatePlayersCount(const net::Guid& tableId, int playersCount, int viewersCount) override;
  void SendMatchHistory(const MatchHistory& match) override;

  // Calls whose text begins with `prefix`.
  std::size_t Count(const std::string& prefix) const;
};

}  // namespace tabletest
