#pragma once

#include <optional>

#include "backend/Result.h"
#include "backend/StorageRecords.h"

namespace backend {

// What one write of a commit does to a document, the same in every storage.
class WriteEffect {
 public:
  // The first error of the write's shape: an invalid path, or a path that is not a document's.
  static std::optional<Error> Check(const WriteOperation& write);
  // The document's fields after the write (none: it is gone, or was and stays missing), given
  // its fields before. An Update or Increment of a missing document fails with NotFound; an
  // increment of a non-integer, one that overflows or one that falls below the write's
  // minimum fails with FailedPrecondition.
  static Result<std::optional<Map>> After(const std::optional<Map>& before, const WriteOperation& write);
};

}  // namespace backend
