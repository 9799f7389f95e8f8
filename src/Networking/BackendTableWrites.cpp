/*
 * Turns the table's events into backend commits and keeps count of those still running. Money goes
 * through MoneyBatch, which adds the lease check and the per-table order to a batch; the online
 * time, active game and player counts are plain updates without either. Each write ends up in the
 * shared Tracking, which HasPendingWrites asks before the process exits. At start-up the leftover
 * escrows are read with ReadEscrows and handed to ReturnEscrows before new ones are opened.
 */
#include "Networking/BackendTableWrites.h"

#include <algorithm>
#include <map>

#include "backend/Backend.h"
#include "backend/FieldWriter.h"
#include "backend/Result.h"
#include "engine/Log.h"

namespace {

std::string FailureOf(const tasks::Task<void>& done) { return done.IsFaulted() ? done.Error() : std::string("canceled"); }

// Tells a refusal, which is an answer, from a write that went wrong; a canceled task is not a
// refusal.
bool FailedPrecondition(const tasks::Task<void>& done) {
  return done.IsFaulted() && backend::HasErrorCode(done.Error(), backend::ErrorCode::FailedPrecondition);
}

// The id is built from table and user alone, so a user has one escrow document per table and every
// later change finds it without a query.
std::string EscrowId(const net::Guid& tableId, const std::string& userId) { return tableId.ToString() + "_" + userId; }

}  // namespace

void BackendTableWrites::Tracking::Add(tasks::Task<void> task) {
  // Completed writes are dropped at each add, so the list does not grow with the life of the
  // server.
  std::erase_if(pending, [](const tasks::Task<void>& write) { return write.IsCompleted(); });
  pending.push_back(std::move(task));
}

bool BackendTableWrites::Tracking::HasPending() {
  std::erase_if(pending, [](const tasks::Task<void>& write) { return write.IsCompleted(); });
  return !pending.empty();
}

BackendTableWrites::BackendTableWrites(std::shared_ptr<backend::Backend> backend, std::string serverId)
    : backend_(std::move(backend)), serverId_(std::move(serverId)) {}

backend::DocumentRef BackendTableWrites::Readonly(const std::string& userId) const {
  return backend_->documents().Collection("users").Doc(userId).Collection("states").Doc("readonly");
}

backend::DocumentRef BackendTableWrites::EscrowOf(const net::Guid& tableId, const std::string& userId) const {
  return backend_->documents().Collection("escrows").Doc(EscrowId(tableId, userId));
}

backend::WriteBatch BackendTableWrites::FencedBatch() const {
  backend::WriteBatch batch = backend_->documents().Batch();
  // Adding 0 leaves the fence as it is and serves only to attach the condition to the batch. With
  // a fence of 7, a claim by another process lowers the stored value to 6, which is below 7, so
  // the whole batch is refused. Before SetLeaseFence the batch carries no such check.
  if (leaseFence_) batch.IncrementIfAtLeast(backend_->documents().Collection("servers").Doc(serverId_), {{"LeaseFence", 0}}, *leaseFence_);
  return batch;
}

backend::WriteBatch BackendTableWrites::MoneyBatch(const net::Guid& tableId) const {
  backend::WriteBatch batch = FencedBatch();
  // The table's document serves as the shared ordering key, also for batches that do not write to
  // it.
  batch.KeepOrderWith(backend_->documents().Collection("tables").Doc(tableId.ToString()));
  return batch;
}

void BackendTableWrites::Track(const std::string& what, const tasks::Task<void>& write) {
  // The continuation is tracked rather than the write itself, so the write counts as pending until
  // its failure has been counted and logged. It holds the Tracking by shared pointer and so does
  // not depend on this object's lifetime.
  tracking_->Add(write.ContinueWithOnMainThread([what, tracking = tracking_](const tasks::Task<void>& done) {
    if (done.IsCompletedSuccessfully()) return;
    ++tracking->failed;
    engine::Log::Error("Backend write failed (" + what + "): " + FailureOf(done));
  }));
}

void BackendTableWrites::OpenEscrow(const net::Guid& tableId, const std::string& userId) {
  backend::WriteBatch batch = MoneyBatch(tableId);
  // This sets Amount to 0 whatever was stored under the id, so chips left from an earlier run must
  // be returned before the escrow is opened.
  batch.Set(EscrowOf(tableId, userId), {{"TableId", tableId.ToString()}, {"UserId", userId}, {"ServerId", serverId_}, {"Amount", 0}});
  const std::string what = "escrow of " + userId + " at table " + tableId.ToString();
  Track(what, batch.CommitUntilAnswered(what));
}

tasks::Task<bool> BackendTableWrites::TakeBalance(const net::Guid& tableId, const std::string& userId, std::int64_t amount) {
  // A negative amount would turn the debit into a credit: taking -5 would add 5 to the balance.
  if (amount <= 0) return tasks::Task<bool>::FromResult(false);
  const std::string what = "take " + std::to_string(amount) + " from " + userId;
  backend::WriteBatch batch = MoneyBatch(tableId);
  // Debit and escrow share one batch, so chips are never in both places or in neither. With a
  // balance of 100, taking 30 leaves 70 and adds 30 to the escrow; taking 120 would leave -20, so
  // neither document changes.
  batch.IncrementIfAtLeast(Readonly(userId), {{"balance", -amount}}, 0);
  batch.Increment(EscrowOf(tableId, userId), {{"Amount", amount}});
  tasks::Task<bool> answer = batch.CommitUntilAnswered(what).ContinueWithOnMainThread([what, tracking = tracking_](const tasks::Task<void>& done) {
    if (done.IsCompletedSuccessfully()) return true;
    // The balance would have gone below 0 (or the id is no longer this server's): nothing moved.
    if (FailedPrecondition(done)) return false;
    // The caller gets false here as for a refusal; only the counter and the log tell the two
    // apart.
    ++tracking->failed;
    engine::Log::Error("Backend write failed (" + what + "): " + FailureOf(done));
    return false;
  });
  // Every continuation of the answer runs in one drain: this one keeps the debit pending until
  // the frame in which the caller has acted on it (and tracked a return, if it made one).
  tracking_->Add(answer.ContinueWithOnMainThread([](const tasks::Task<bool>&) {}));
  return answer;
}

void BackendTableWrites::CommitMoney(const TableMoneyCommit& commit) {
  if (commit.empty()) return;
  // Everything one user's account document gains, as one increment of it.
  std::map<std::string, std::map<std::string, std::int64_t>> accounts;
  for (const auto& [userId, amount] : commit.accountCredits) {
    // Zero amounts are skipped before the map is touched, so they do not create an entry for a
    // user who gains nothing. A user with a credit of 50, a commission of 3 and a won game ends up
    // with one increment: balance 50, allTimeCommission 3, gamesPlayedCount 1, gamesWonCount 1.
    if (amount != 0) accounts[userId]["balance"] += amount;
  }
  for (const auto& [userId, amount] : commit.playerCommission) {
    if (amount != 0) accounts[userId]["allTimeCommission"] += amount;
  }
  for (const auto& [userId, won] : commit.gamesPlayed) {
    auto& fields = accounts[userId];
    fields["gamesPlayedCount"] += 1;
    fields["gamesWonCount"] += won ? 1 : 0;
  }
  // Credits, escrow changes, commission and match records go into one batch, so a refusal leaves
  // all of them unwritten.
  backend::WriteBatch batch = MoneyBatch(commit.tableId);
  // The fields are moved out, so `accounts` must not be read after this loop.
  for (auto& [userId, fields] : accounts) batch.Increment(Readonly(userId), std::move(fields));
  for (const auto& [userId, change] : commit.escrowChanges) {
    if (change != 0) batch.Increment(EscrowOf(commit.tableId, userId), {{"Amount", change}});
  }
  if (commit.tableCommission != 0) {
    batch.Increment(backend_->documents().Collection("tables").Doc(commit.tableId.ToString()), {{"CommissionBalance", commit.tableCommission}});
  }
  for (const MatchHistory& match : commit.matches) batch.Set(backend_->documents().Collection("matches").Doc(match.id), backend::ToFields(match));
  std::string what = "money of table " + commit.tableId.ToString();
  // The text is also what a failure logs, so the log names each user and the amount that was to be
  // returned.
  for (const auto& [userId, amount] : commit.accountCredits) what += ", return " + std::to_string(amount) + " to " + userId;
  Track(what, batch.CommitUntilAnswered(what));
}

void BackendTableWrites::UpdateOnlineTime(const std::string& userId, std::chrono::system_clock::time_point utcNow) {
  Track("online time of " + userId, Readonly(userId).Update({{"lastOnlineTime", backend::ToValue(utcNow)}}));
}

void BackendTableWrites::SetActiveGame(const std::string& userId, const std::optional<net::Guid>& tableId) {
  // Without a table the field is written as null, which clears the earlier game instead of leaving
  // it in place.
  backend::Value value = tableId ? backend::Value(tableId->ToString()) : backend::Value(nullptr);
  Track("active game of " + userId, Readonly(userId).Update({{"activeGame", std::move(value)}}));
}

void BackendTableWrites::UpdatePlayersCount(const net::Guid& tableId, int playersCount, int viewersCount) {
  Track("players count of table " + tableId.ToString(), backend_->documents().Collection("tables").Doc(tableId.ToString()).Update(
                                                            {{"PlayersCount", playersCount}, {"ViewersCount", viewersCount}}));
}

tasks::Task<std::vector<BackendTableWrites::Escrow>> BackendTableWrites::ReadEscrows(const net::Guid& tableId) const {
  return backend_->documents()
      .Collection("escrows")
      .EqualTo("TableId", tableId.ToString())
      .Get(backend::ReadSource::Server)
      .ContinueWithOnMainThread([](const tasks::Task<backend::QueryResult>& read) {
        // A failed query must not pass for an empty list, or the caller would conclude that there
        // are no chips to give back.
        if (!read.IsCompletedSuccessfully()) throw std::runtime_error(read.IsFaulted() ? read.Error() : "the query was canceled");
        std::vector<Escrow> escrows;
        for (const backend::Document& document : read.Result().documents) {
          // A missing field becomes an empty string or 0, so one incomplete document does not stop
          // the others from being read.
          escrows.push_back(Escrow{document.FieldAs<std::string>("UserId").value_or(""), document.FieldAs<std::string>("ServerId").value_or(""),
                                   document.FieldAs<std::int64_t>("Amount").value_or(0)});
        }
        return escrows;
      });
}

tasks::Task<void> BackendTableWrites::ReturnEscrows(const net::Guid& tableId, const std::vector<Escrow>& escrows) {
  if (escrows.empty()) return tasks::Task<void>::Completed();
  backend::WriteBatch batch = MoneyBatch(tableId);
  for (const Escrow& escrow : escrows) {
    // Credit and delete are committed together, so an escrow cannot be paid out and still be there
    // to be paid again. One holding 0 chips is deleted without a credit, and without a user id
    // there is no account to credit.
    if (escrow.amount != 0 && !escrow.userId.empty()) batch.Increment(Readonly(escrow.userId), {{"balance", escrow.amount}});
    batch.Delete(EscrowOf(tableId, escrow.userId));
  }
  const std::string what = "the escrows of table " + tableId.ToString();
  const tasks::Task<void> done = batch.CommitUntilAnswered(what);
  // The write is tracked as well as returned: the caller can wait for the result, and the exit
  // check covers it even if nobody does.
  Track(what, done);
  return done;
}
