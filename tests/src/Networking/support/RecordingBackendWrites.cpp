#include "support/RecordingBackendWrites.h"

namespace tabletest {

void RecordingBackendWrites::ReturnBalance(const std::string& userId, std::int64_t amount) {
  accounts[userId] += amount;
  calls.push_back("Return " + userId + " " + std::to_string(amount));
}

void RecordingBackendWrites::TakeBalance(const std::string& userId, std::int64_t amount) {
  accounts[userId] -= amount;
  calls.push_back("Take " + userId + " " + std::to_string(amount));
}

void RecordingBackendWrites::UpdateOnlineTime(const std::string& userId, std::chrono::system_clock::time_point) {
  calls.push_back("Online " + userId);
}

void RecordingBackendWrites::SetActiveGame(const std::string& userId, const std::optional<net::Guid>& tableId) {
  activeGames[userId] = tableId;
  calls.push_back("ActiveGame " + userId + " " + (tableId ? tableId->ToString() : "none"));
}

void RecordingBackendWrites::IncrementPlayerGamesCount(const std::string& userId, bool hasWon) {
  calls.push_back("Games " + userId + (hasWon ? " won" : " lost"));
}

void RecordingBackendWrites::IncrementPlayerAllTimeCommission(const std::string& userId, std::int64_t value) {
  calls.push_back("PlayerCommission " + userId + " " + std::to_string(value));
}

void RecordingBackendWrites::IncrementCommissionBalance(const net::Guid& tableId, std::int64_t value) {
  calls.push_back("Commission " + tableId.ToString() + " " + std::to_string(value));
}

void RecordingBackendWrites::UpdatePlayersCount(const net::Guid& tableId, int playersCount, int viewersCount) {
  playersCounts[tableId] = {playersCount, viewersCount};
  calls.push_back("Counts " + tableId.ToString() + " " + std::to_string(playersCount) + " " + std::to_string(viewersCount));
}

void RecordingBackendWrites::SendMatchHistory(const MatchHistory& match) {
  matches.push_back(match);
  calls.push_back("Match " + match.id);
}

std::size_t RecordingBackendWrites::Count(const std::string& prefix) const {
  std::size_t count = 0;
  for (const std::string& call : calls) {
    if (call.starts_with(prefix)) ++count;
  }
  return count;
}

}  // namespace tabletest
