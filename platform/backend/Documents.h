#pragma once

#include <memory>
#include <string>

#include "backend/CollectionRef.h"
#include "backend/DocumentRef.h"
#include "backend/WriteBatch.h"

namespace backend {

class BackendCore;

// The document database of an opened backend.
class Documents {
 public:
  explicit Documents(std::shared_ptr<BackendCore> core) : core_(std::move(core)) {}

  CollectionRef Collection(const std::string& id) const;
  // A document by its slash-separated path ("users/u1/states/editable").
  DocumentRef DocAt(const std::string& slashPath) const;
  WriteBatch Batch() const { return WriteBatch(core_); }

 private:
  std::shared_ptr<BackendCore> core_;
};

}  // namespace backend
