#include "backend/WriteOps.h"

#include "backend/AccessRules.h"

namespace backend {

tasks::Task<void> WriteOps::Commit(BackendCore& core, std::vector<WriteOperation> writes) {
  for (const WriteOperation& write : writes) {
    if (!write.path.valid()) return tasks::Task<void>::FromError(write.path.error()->Message());
    if (!write.path.isDocument()) return tasks::Task<void>::FromError(MakeError(ErrorCode::InvalidArgument, "a write needs a document path").Message());
  }
  const Identity caller = core.identity();
  return core.Run<void>([core = &core, caller, writes = std::move(writes)]() -> Result<void> {
    for (const WriteOperation& write : writes) {
      if (auto allowed = AccessRules::CheckWrite(caller, write); !allowed) return allowed;
    }
    auto committed = core->storage().Commit(writes);
    if (committed) core->hub().NoteLocalWrite();
    return committed;
  });
}

}  // namespace backend
