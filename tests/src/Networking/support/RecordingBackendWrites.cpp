/*
 * Stands in for the money backend with in-memory maps and logs the calls it gets as text. A buy-in
 * moves chips from account to escrow at once, while its answer is queued for the main thread; a
 * commit is applied in full before it returns. Tests read the maps for totals and the call list
 * for order.
 */
#include "support/RecordingBackendWrites.h"

#include "tasks/MainThread.h"
#include "tasks/TaskCompletionSource.h"

namespace tabletest {

// Opening an escrow that exists keeps its chips, though the call is logged again.
void RecordingBackendWrites::OpenEscrow(const net::Guid&, const std::string& userId) {
  escrows.try_emplace(userId, 0);
  calls.push_back("Escrow " + userId);
}

tasks::Task<bool> RecordingBackendWrites::TakeBalance(const net::Guid&, const std::string& userId, std::int64_t amount) {
  // Decided before Debit changes the account: with 100 in it and a buy-in of 100, the same test
  // afterwards would compare 0 with 100 and log a refusal.
  const bool covered = accounts[userId] >= amount;
  calls.push_back((covered ? "Take " : "Refused ") + userId + " " + std::to_string(amount));
  return Debit(accounts[userId], escrows[userId], amount, debitsInFlight);
}

// The references are used only before this returns; the queued closures capture values and the
// shared counter, so they don't depend on the map entries.
tasks::Task<bool> RecordingBackendWrites::Debit(std::int64_t& account, std::int64_t& escrow, std::int64_t amount,
                                               const std::shared_ptr<std::int64_t>& inFlight) {
  const bool covered = amount > 0 && account >= amount;
  // Taking 100 from an account of 1000 leaves 900, with 100 more in both the escrow and the
  // in-flight count. A refusal changes none of the three.
  if (covered) {
    account -= amount;
    escrow += amount;
    *inFlight += amount;
  }
  tasks::TaskCompletionSource<bool> answer;
  // The closure carries its own copy of the source, because the local one is gone by the time the
  // queue runs it.
  tasks::RunOnMainThread([answer, covered]() mutable { answer.SetResult(covered); });
  // Added before the caller's continuation, so it runs in the same drain just before it: between
  // frames the chips are either in flight here or wherever the caller put them.
  answer.task().ContinueWithOnMainThread([inFlight, taken = covered ? amount : 0](const tasks::Task<bool>&) { *inFlight -= taken; });
  return answer.task();
}

void RecordingBackendWrites::CommitMoney(const TableMoneyCommit& commit) {
  commits.push_back(commit);
  for (const auto& [userId, amount] : commit.accountCredits) {
    accounts[userId] += amount;
    calls.push_back("Return " + userId + " " + std::to_string(amount));
  }
  // Credits above raise accounts only, so an escrow falls only through a negative change here.
  // These changes leave no text in the call list.
  for (const auto& [userId, change] : commit.escrowChanges) escrows[userId] += change;
  if (commit.tableCommission != 0) calls.push_back("Commission " + commit.tableId.ToString() + " " + std::to_string(commit.tableCommission));
  for (const auto& [userId, value] : commit.playerCommission) calls.push_back("PlayerCommission " + userId + " " + std::to_string(value));
  for (const auto& [userId, won] : commit.gamesPlayed) calls.push_back("Games " + userId + (won ? " won" : " lost"));
  for (const MatchHistory& match : commit.matches) {
    matches.push_back(match);
    calls.push_back("Match " + match.id);
  }
}

void RecordingBackendWrites::UpdateOnlineTime(const std::string& userId, std::chrono::system_clock::time_point) {
  calls.push_back("Online " + userId);
}

void RecordingBackendWrites::SetActiveGame(const std::string& userId, const std::optional<net::Guid>& tableId) {
  // Clearing a game stores an empty optional, so the user's entry stays and differs from a user
  // never written.
  activeGames[userId] = tableId;
  calls.push_back("ActiveGame " + userId + " " + (tableId ? tableId->ToString() : "none"));
}

void RecordingBackendWrites::UpdatePlayersCount(const net::Guid& tableId, int playersCount, int viewersCount) {
  playersCounts[tableId] = {playersCount, viewersCount};
  calls.push_back("Counts " + tableId.ToString() + " " + std::to_string(playersCount) + " " + std::to_string(viewersCount));
}

// Matches plain text, so "Take u1" also counts "Take u10 5"; end the prefix with a space to pin
// one user.
std::size_t RecordingBackendWrites::Count(const std::string& prefix) const {
  std::size_t count = 0;
  for (const std::string& call : calls) {
    if (call.starts_with(prefix)) ++count;
  }
  return count;
}

}  // namespace tabletest
