#include "support/RecordingBackendWrites.h"

#include "tasks/MainThread.h"
#include "tasks/TaskCompletionSource.h"

namespace tabletest {

void RecordingBackendWrites::ReturnBalance(const std::string& userId, std::int64_t amount) {
  accounts[userId] += amount;
  calls.push_back("Return " + userId + " " + std::to_string(amount));
}

tasks::Task<bool> RecordingBackendWrites::TakeBalance(const std::string& userId, std::int64_t amount) {
  const bool covered = accounts[userId] >= amount;
  calls.push_back((covered ? "Take " : "Refused ") + userId + " " + std::to_string(amount));
  return Debit(accounts[userId], amount, debitsInFlight);
}

tasks::Task<bool> RecordingBackendWrites::Debit(std::int64_t& account, std::int64_t amount, const std::shared_ptr<std::int64_t>& inFlight) {
  const bool covered = amount > 0 && account >= amount;
  if (covered) {
    account -= amount;
    *inFlight += amount;
  }
  tasks::TaskCompletionSource<bool> answer;
  tasks::RunOnMainThread([answer, covered]() mutable { answer.SetResult(covered); });
  // Added before the caller's continuation, so it runs in the same drain just before it: between
  // frames the chips are either in flight here or wherever the caller put them.
  answer.task().ContinueWithOnMainThread([inFlight, taken = covered ? amount : 0](const tasks::Task<bool>&) { *inFlight -= taken; });
  return answer.task();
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
