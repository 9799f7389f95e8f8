#pragma once

#include <string>

namespace backend {

// An index that serves "array field contains X, ordered by sort field (then by id)" in every
// collection whose id is `collectionId`, without reading the documents that do not match.
struct CompositeIndex {
  std::string collectionId;
  std::string arrayField;
  std::string sortField;

  friend bool operator==(const CompositeIndex&, const CompositeIndex&) = default;
};

}  // namespace backend
