#pragma once

#include <vector>

#include "backend/BackendCore.h"
#include "backend/StorageRecords.h"
#include "tasks/Task.h"

namespace backend {

// Sends writes to the service from a call thread, as this process's caller: the service judges
// each write by the access rules and commits them all or none.
class WriteOps {
 public:
  // Ordered with the calls that touch the written documents and `orderedWith`.
  static tasks::Task<void> Commit(BackendCore& core, std::vector<WriteOperation> writes, const std::vector<ResourcePath>& orderedWith = {});
};

}  // namespace backend
