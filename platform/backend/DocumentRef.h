#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "backend/Document.h"
#include "backend/ReadSource.h"
#include "backend/ResourcePath.h"
#include "backend/Subscription.h"
#include "tasks/Task.h"

namespace backend {

class BackendCore;
class CollectionRef;

// The address of one document. A reference made from an invalid segment is still a value:
// every operation on it fails (or its listener ends faulted) instead of throwing.
// Call on the main thread; results and snapshots arrive there.
class DocumentRef {
 public:
  DocumentRef(std::shared_ptr<BackendCore> core, ResourcePath path) : core_(std::move(core)), path_(std::move(path)) {}

  const ResourcePath& path() const { return path_; }
  const std::string& id() const { return path_.id(); }
  CollectionRef Collection(const std::string& id) const;

  tasks::Task<Document> Get(ReadSource source = ReadSource::Default) const;
  // Replaces the document (creating it).
  tasks::Task<void> Set(Map fields) const;
  // Changes only the given top-level fields; fails with "Not found" when the document is missing.
  tasks::Task<void> Update(Map fields) const;
  // Adds to integer fields atomically (a missing field counts as 0); fails when missing.
  tasks::Task<void> Increment(std::map<std::string, std::int64_t> deltas) const;
  // The same, but fails with "Failed precondition" and changes nothing when a field would end
  // below `minimumAfter` (a debit that must not overdraw).
  tasks::Task<void> IncrementIfAtLeast(std::map<std::string, std::int64_t> deltas, std::int64_t minimumAfter) const;
  tasks::Task<void> Delete() const;
  // The handler gets the document now (existing or not) and after every change.
  Subscription Listen(std::function<void(const Document&)> handler) const;

 private:
  std::shared_ptr<BackendCore> core_;
  ResourcePath path_;
};

}  // namespace backend
