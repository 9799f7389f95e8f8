/*
 * Checks the paths of a batch of writes, then hands the core one job that commits the batch
 * through the service client. Both entry points fail at once on a bad path, before a job exists,
 * and declare the touched paths as the call's scope. The repeating one loops inside its job, so
 * its pauses are part of the call.
 */
#include "backend/WriteOps.h"

#include <algorithm>

#include "backend/RandomIds.h"
#include "engine/Log.h"

namespace backend {

namespace {

// The pauses run 100, 200, 400, 800, 1600 and 3200 ms, then stay at 5000, since 6400 is over the
// cap.
constexpr std::chrono::milliseconds kFirstRepeatPause{100};
constexpr std::chrono::milliseconds kLongestRepeatPause{5000};
// 22 characters of 62 kinds: 131 random bits, never drawn twice.
constexpr std::size_t kCommitIdLength = 22;

}  // namespace

std::optional<Error> WriteOps::Invalid(const std::vector<WriteOperation>& writes) {
  for (const WriteOperation& write : writes) {
    if (!write.path.valid()) return *write.path.error();
    if (!write.path.isDocument()) return MakeError(ErrorCode::InvalidArgument, "a write needs a document path");
  }
  return std::nullopt;
}

CallScope WriteOps::ScopeOf(const std::vector<WriteOperation>& writes, const std::vector<ResourcePath>& orderedWith) {
  CallScope scope = CallScope::OfWrites(writes);
  for (const ResourcePath& path : orderedWith) scope.AddChange(path);
  return scope;
}

tasks::Task<void> WriteOps::Commit(BackendCore& core, std::vector<WriteOperation> writes, const std::vector<ResourcePath>& orderedWith) {
  if (auto invalid = Invalid(writes)) return tasks::Task<void>::FromError(invalid->Message());
  // The scope is built while `writes` still holds its contents; the lambda below moves them out.
  CallScope scope = ScopeOf(writes, orderedWith);
  return core.Run<void>(std::move(scope), [writes = std::move(writes)](ServiceClient& client) { return client.Commit(writes); });
}

tasks::Task<void> WriteOps::CommitUntilAnswered(BackendCore& core, std::vector<WriteOperation> writes, const std::vector<ResourcePath>& orderedWith,
                                                std::string what) {
  if (auto invalid = Invalid(writes)) return tasks::Task<void>::FromError(invalid->Message());
  CallScope scope = ScopeOf(writes, orderedWith);
  // The commit id is drawn once, when the lambda is made, so all rounds of the loop send the same
  // one. `core` is held by reference and must outlive the call.
  return core.Run<void>(std::move(scope), [&core, writes = std::move(writes), what = std::move(what),
                                           commitId = RandomIds::NewId(kCommitIdLength)](ServiceClient& client) -> Result<void> {
    for (auto pause = kFirstRepeatPause;; pause = std::min(2 * pause, kLongestRepeatPause)) {
      auto committed = client.Commit(writes, commitId);
      // A refusal is an answer too: an error other than Unavailable goes back without a repeat.
      if (committed || committed.error().code != ErrorCode::Unavailable) return committed;
      engine::Log::Warning("Backend commit not answered (" + what + "), sending it again in " + std::to_string(pause.count()) +
                           " ms: " + committed.error().Message());
      if (!core.PauseCall(pause)) {
        return MakeError(ErrorCode::Unavailable, "the backend stopped before it answered (" + committed.error().detail + ")");
      }
    }
  });
}

}  // namespace backend
