#include "Networking/BackendTableWrites.h"

#include <algorithm>

#include "backend/Backend.h"
#include "backend/FieldWriter.h"
#include "backend/Result.h"
#include "engine/Log.h"

backend::DocumentRef BackendTableWrites::Readonly(const std::string& userId) const {
  return backend_->documents().Collection("users").Doc(userId).Collection("states").Doc("readonly");
}

namespace {

void LogFailure(const std::string& what, const tasks::Task<void>& done, std::size_t& failed) {
  ++failed;
  engine::Log::Error("Backend write failed (" + what + "): " + (done.IsFaulted() ? done.Error() : std::string("canceled")));
}

}  // namespace

void BackendTableWrites::DropCompleted() {
  std::erase_if(pending_, [](const tasks::Task<void>& task) { return task.IsCompleted(); });
}

void BackendTableWrites::Track(const std::string& what, const tasks::Task<void>& write) {
  DropCompleted();
  pending_.push_back(write.ContinueWithOnMainThread([what, failed = failed_](const tasks::Task<void>& done) {
    if (!done.IsCompletedSuccessfully()) LogFailure(what, done, *failed);
  }));
}

bool BackendTableWrites::HasPendingWrites() {
  DropCompleted();
  return !pending_.empty();
}

void BackendTableWrites::ReturnBalance(const std::string& userId, std::int64_t amount) {
  if (amount == 0) return;
  Track("return " + std::to_string(amount) + " to " + userId, Readonly(userId).Increment({{"balance", amount}}));
}

tasks::Task<bool> BackendTableWrites::TakeBalance(const std::string& userId, std::int64_t amount) {
  if (amount <= 0) return tasks::Task<bool>::FromResult(false);
  const std::string what = "take " + std::to_string(amount) + " from " + userId;
  tasks::Task<bool> answer = Readonly(userId).IncrementIfAtLeast({{"balance", -amount}}, 0).ContinueWithOnMainThread(
      [what, failed = failed_](const tasks::Task<void>& done) {
        if (done.IsCompletedSuccessfully()) return true;
        // The balance would have gone below 0: nothing was taken.
        if (done.IsFaulted() && backend::HasErrorCode(done.Error(), backend::ErrorCode::FailedPrecondition)) return false;
        LogFailure(what, done, *failed);
        return false;
      });
  // Every continuation of the answer runs in one drain: this one keeps the debit pending until
  // the frame in which the caller has acted on it (and tracked a return, if it made one).
  DropCompleted();
  pending_.push_back(answer.ContinueWithOnMainThread([](const tasks::Task<bool>&) {}));
  return answer;
}

void BackendTableWrites::UpdateOnlineTime(const std::string& userId, std::chrono::system_clock::time_point utcNow) {
  Track("online time of " + userId, Readonly(userId).Update({{"lastOnlineTime", backend::ToValue(utcNow)}}));
}

void BackendTableWrites::SetActiveGame(const std::string& userId, const std::optional<net::Guid>& tableId) {
  backend::Value value = tableId ? backend::Value(tableId->ToString()) : backend::Value(nullptr);
  Track("active game of " + userId, Readonly(userId).Update({{"activeGame", std::move(value)}}));
}

void BackendTableWrites::IncrementPlayerGamesCount(const std::string& userId, bool hasWon) {
  Track("games count of " + userId, Readonly(userId).Increment({{"gamesPlayedCount", 1}, {"gamesWonCount", hasWon ? 1 : 0}}));
}

void BackendTableWrites::IncrementPlayerAllTimeCommission(const std::string& userId, std::int64_t value) {
  if (value == 0) return;
  Track("commission of " + userId, Readonly(userId).Increment({{"allTimeCommission", value}}));
}

void BackendTableWrites::IncrementCommissionBalance(const net::Guid& tableId, std::int64_t value) {
  if (value == 0) return;
  Track("commission of table " + tableId.ToString(),
        backend_->documents().Collection("tables").Doc(tableId.ToString()).Increment({{"CommissionBalance", value}}));
}

void BackendTableWrites::UpdatePlayersCount(const net::Guid& tableId, int playersCount, int viewersCount) {
  Track("players count of table " + tableId.ToString(), backend_->documents().Collection("tables").Doc(tableId.ToString()).Update(
                                                            {{"PlayersCount", playersCount}, {"ViewersCount", viewersCount}}));
}

void BackendTableWrites::SendMatchHistory(const MatchHistory& match) {
  Track("match " + match.id, backend_->documents().Collection("matches").Doc(match.id).Set(backend::ToFields(match)));
}
