#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "backend/DocumentRef.h"
#include "backend/StorageRecords.h"
#include "tasks/Task.h"

namespace backend {

class BackendCore;

// Writes committed together: all of them or none (a table server's match record with the
// players' counters, for example).
class WriteBatch {
 public:
  explicit WriteBatch(std::shared_ptr<BackendCore> core) : core_(std::move(core)) {}

  WriteBatch& Set(const DocumentRef& document, Map fields);
  WriteBatch& Update(const DocumentRef& document, Map fields);
  WriteBatch& Increment(const DocumentRef& document, std::map<std::string, std::int64_t> deltas);
  // The same, but the whole batch fails with "Failed precondition" when a field would end below
  // `minimumAfter` (a debit that must not overdraw; with a delta of 0, a check of the field).
  WriteBatch& IncrementIfAtLeast(const DocumentRef& document, std::map<std::string, std::int64_t> deltas, std::int64_t minimumAfter);
  WriteBatch& Delete(const DocumentRef& document);
  // Makes a document that must not exist yet: the whole batch fails with "Failed precondition"
  // when it does (two callers that race to make it: one wins).
  WriteBatch& Create(const DocumentRef& document, Map fields);
  // Keeps the batch in order with every other call that reads or changes `document`, as if it
  // changed it (every money commit of one table, whatever players it touches).
  WriteBatch& KeepOrderWith(const DocumentRef& document);
  std::size_t size() const { return writes_.size(); }
  tasks::Task<void> Commit();
  // A commit that is never lost nor applied twice when its answer is: sent under a commit id of
  // its own until the service answers (see WriteOps::CommitUntilAnswered), keeping its place
  // in the order meanwhile. `what` names it in the log.
  tasks::Task<void> CommitUntilAnswered(std::string what);

 private:
  std::shared_ptr<BackendCore> core_;
  std::vector<WriteOperation> writes_;
  std::vector<ResourcePath> orderedWith_;
};

}  // namespace backend
