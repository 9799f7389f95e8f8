#pragma once

#include <vector>

#include "backend/BackendCore.h"
#include "backend/StorageRecords.h"
#include "tasks/Task.h"

namespace backend {

// Commits writes on the worker, as the identity of the moment of the call: the access rules
// judge each write, then the storage commits them all or none, then listeners look again.
class WriteOps {
 public:
  static tasks::Task<void> Commit(BackendCore& core, std::vector<WriteOperation> writes);
};

}  // namespace backend
