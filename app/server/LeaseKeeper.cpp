/*
 * Holds a server id through a lease record guarded by a fence number. A start reads the record,
 * has Judge decide from the holder, the expiry and the process probe whether it may go on, and
 * then claims. A successful claim stores the fence in the shared state, and renewals and the
 * release commit only while the stored fence still matches it. The state is shared with the
 * commits' continuations, which need it even if the keeper itself is gone.
 */
#include "LeaseKeeper.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <stdexcept>

#include <unistd.h>

#include "backend/Backend.h"
#include "backend/FieldWriter.h"
#include "backend/Result.h"

namespace {

std::string UtcText(std::chrono::system_clock::time_point moment) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(moment);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[32] = {};
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &utc);
  return text;
}

// The pid and host of a holder text "pid@host"; pid 0 when it is not of that form.
struct HolderText {
  int pid = 0;
  std::string host;
  static HolderText Parse(const std::string& text) {
    HolderText parsed;
    const auto at = text.find('@');
    if (at == std::string::npos || at == 0) return parsed;
    try {
      std::size_t used = 0;
      const int pid = std::stoi(text.substr(0, at), &used);
      // The whole part before the "@" must be a number: for "12x@a" stoi gives 12 but uses 2
      // characters of 3, so the pid stays 0 and Judge will not treat the holder as a dead process.
      if (used == at && pid > 0) parsed = HolderText{pid, text.substr(at + 1)};
    } catch (const std::exception&) {
    }
    return parsed;
  }
};

}  // namespace

std::string LeaseKeeper::ThisProcess() {
  char host[256] = {};
  if (gethostname(host, sizeof host - 1) != 0) host[0] = '\0';
  return std::to_string(getpid()) + "@" + host;
}

// Signal 0 delivers nothing and only checks that the process exists. An error other than ESRCH,
// such as EPERM for another user's process, still means that it runs.
bool LeaseKeeper::ProcessRuns(int pid) { return kill(pid, 0) == 0 || errno != ESRCH; }

// Expiry is tested before the process, so a holder that still runs but has stopped renewing loses
// the id too. Refusal is what remains when no earlier case applies.
LeaseKeeper::Judgement LeaseKeeper::Judge(const std::string& serverId, const std::optional<GameServerData>& current, const std::string& me,
                                          std::chrono::system_clock::time_point now, const ProcessProbe& processRuns) {
  if (!current || current->LeaseHolder.empty()) return {Verdict::Claim, {}};
  const GameServerData& record = *current;
  if (record.LeaseExpiresAt <= now) {
    return {Verdict::TakeOverExpired, "The lease of server " + serverId + " held by " + record.LeaseHolder + " ran out at " +
                                          UtcText(record.LeaseExpiresAt) + " without being renewed; taking the id over"};
  }
  const HolderText holder = HolderText::Parse(record.LeaseHolder);
  const HolderText self = HolderText::Parse(me);
  // A holder on this host that is gone (or is this very pid: the previous process of a
  // restarted container) cannot renew: no need to wait out its lease.
  if (holder.pid != 0 && holder.host == self.host && (holder.pid == self.pid || !processRuns(holder.pid))) {
    return {Verdict::TakeOverDeadProcess, "Server " + serverId + " was held by " + record.LeaseHolder +
                                              ", which no longer runs on this host; taking the id over"};
  }
  return {Verdict::Refuse, "Server id " + serverId + " is held by " + record.LeaseHolder + " (started " + UtcText(record.StartedAt) +
                               ", lease until " + UtcText(record.LeaseExpiresAt) +
                               "): another seka-server runs with this --server-id. This one can start once that one stops or "
                               "its lease runs out."};
}

LeaseKeeper::LeaseKeeper(std::shared_ptr<backend::Backend> backend, std::string serverId, std::chrono::milliseconds length, std::string holder)
    : backend_(std::move(backend)), serverId_(std::move(serverId)), length_(length), holder_(std::move(holder)) {}

backend::DocumentRef LeaseKeeper::Record() const { return backend_->documents().Collection("servers").Doc(serverId_); }

tasks::Task<backend::Document> LeaseKeeper::Read() const { return Record().Get(backend::ReadSource::Server); }

tasks::Task<void> LeaseKeeper::Claim(const backend::Document& current, std::chrono::system_clock::time_point now) {
  backend::Map lease{{"LeaseHolder", holder_},
                     {"StartedAt", backend::ToValue(now)},
                     {"LeaseExpiresAt", backend::ToValue(now + length_)},
                     {"Status", backend::ToValue(GameServerStatus::Initiating)}};
  backend::WriteBatch batch = backend_->documents().Batch();
  std::int64_t next = -1;
  if (!current.exists()) {
    lease["Id"] = serverId_;
    lease["LeaseFence"] = next;
    // Create fails if another process has made the record since it was read, which settles a race
    // for a new id.
    batch.Create(Record(), std::move(lease));
  } else {
    const auto record = current.ToRecord<GameServerData>();
    next = (record ? record->LeaseFence : 0) - 1;
    // The fence only ever drops, so "at least next after -1" holds only while it is unchanged.
    batch.IncrementIfAtLeast(Record(), {{"LeaseFence", -1}}, next);
    batch.Update(Record(), std::move(lease));
  }
  return batch.Commit().ContinueWithOnMainThread([state = state_, next, renewEvery = length_ / 3](const tasks::Task<void>& done) {
    // Throwing hands the failure on to the returned task, and the state keeps its old fence.
    if (!done.IsCompletedSuccessfully()) throw std::runtime_error(done.IsFaulted() ? done.Error() : "the claim was canceled");
    state->fence = next;
    state->nextRenewal = std::chrono::steady_clock::now() + renewEvery;
  });
}

void LeaseKeeper::RenewIfDue(std::chrono::steady_clock::time_point steadyNow, std::chrono::system_clock::time_point now) {
  if (state_->lost || state_->renewing || steadyNow < state_->nextRenewal) return;
  // Set until the commit answers, so calling this every frame sends one renewal at a time.
  state_->renewing = true;
  backend::WriteBatch batch = backend_->documents().Batch();
  // Adding 0 changes nothing but still applies the condition: after another claim the stored fence
  // is lower than ours, and the renewal is refused.
  batch.IncrementIfAtLeast(Record(), {{"LeaseFence", 0}}, state_->fence);
  batch.Update(Record(), {{"LeaseExpiresAt", backend::ToValue(now + length_)}});
  batch.Commit().ContinueWithOnMainThread([state = state_, steadyNow, renewEvery = length_ / 3](const tasks::Task<void>& done) {
    state->renewing = false;
    if (done.IsCompletedSuccessfully()) {
      // Counted from the moment of sending, not of the answer. A 30 second lease is renewed every
      // 10, which leaves about 20 seconds for retries.
      state->nextRenewal = steadyNow + renewEvery;
    } else if (done.IsFaulted() && backend::HasErrorCode(done.Error(), backend::ErrorCode::FailedPrecondition)) {
      state->lost = true;
    } else {
      // The backend out of reach: tried again shortly, while the lease may still be saved.
      state->nextRenewal = std::chrono::steady_clock::now() + std::min<std::chrono::steady_clock::duration>(renewEvery, std::chrono::seconds(1));
    }
  });
}

tasks::Task<void> LeaseKeeper::Release(std::chrono::system_clock::time_point now, GameServerStatus status) {
  backend::WriteBatch batch = backend_->documents().Batch();
  // The same check keeps a process that has lost the id from wiping the new holder's lease.
  batch.IncrementIfAtLeast(Record(), {{"LeaseFence", 0}}, state_->fence);
  batch.Update(Record(), {{"LeaseHolder", ""},
                          {"LeaseExpiresAt", backend::ToValue(now)},
                          {"Status", backend::ToValue(status)}});
  return batch.Commit();
}
