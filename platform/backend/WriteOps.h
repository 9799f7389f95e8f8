#pragma once

#include <vector>

#include "backend/BackendCore.h"
#include "backend/StorageRecords.h"
#include "tasks/Task.h"

namespace backend {

// Sends writes to the service from the worker, as this process's caller: the service judges
// each write by the access rules and commits them all or none.
class WriteOps {
 public:
  static tasks::Task<void> Commit(BackendCore& core, std::vector<WriteOperation> writes);
};

}  // namespace backend
