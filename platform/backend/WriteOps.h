#pragma once

#include <optional>
#include <string>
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
  // The same under a fresh commit id, sent again with that id, after a pause that grows from
  // 0.1 s to 5 s, whenever no answer came (connection lost, no answer in time, service
  // unavailable), until the service answers or the backend stops: the service applies the id
  // once and answers a repeat as it did the first time. The call keeps its place in the order
  // meanwhile. Each repeat is logged with `what`.
  static tasks::Task<void> CommitUntilAnswered(BackendCore& core, std::vector<WriteOperation> writes, const std::vector<ResourcePath>& orderedWith,
                                               std::string what);

 private:
  static std::optional<Error> Invalid(const std::vector<WriteOperation>& writes);
  static CallScope ScopeOf(const std::vector<WriteOperation>& writes, const std::vector<ResourcePath>& orderedWith);
};

}  // namespace backend
