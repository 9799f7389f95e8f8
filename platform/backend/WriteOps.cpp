#include "backend/WriteOps.h"

namespace backend {

tasks::Task<void> WriteOps::Commit(BackendCore& core, std::vector<WriteOperation> writes, const std::vector<ResourcePath>& orderedWith) {
  for (const WriteOperation& write : writes) {
    if (!write.path.valid()) return tasks::Task<void>::FromError(write.path.error()->Message());
    if (!write.path.isDocument()) return tasks::Task<void>::FromError(MakeError(ErrorCode::InvalidArgument, "a write needs a document path").Message());
  }
  CallScope scope = CallScope::OfWrites(writes);
  for (const ResourcePath& path : orderedWith) scope.AddChange(path);
  return core.Run<void>(std::move(scope), [writes = std::move(writes)](ServiceClient& client) { return client.Commit(writes); });
}

}  // namespace backend
