#pragma once

#include <string>
#include <vector>

namespace backend {

// An index that serves "array field contains X, ordered by sort field (then by id)" in every
// collection whose id is `collectionId`, without reading the documents that do not match.
struct CompositeIndex {
  std::string collectionId;
  std::string arrayField;
  std::string sortField;

  // True for a collection path whose last segment is `collectionId` ("matches", "a/b/matches").
  bool AppliesTo(const std::string& collection) const {
    if (collection == collectionId) return true;
    const std::size_t size = collectionId.size();
    return collection.size() > size && collection.compare(collection.size() - size, size, collectionId) == 0 &&
           collection[collection.size() - size - 1] == '/';
  }
  // The indexes of `all` that apply to the collection.
  static std::vector<CompositeIndex> Of(const std::vector<CompositeIndex>& all, const std::string& collection) {
    std::vector<CompositeIndex> matching;
    for (const CompositeIndex& index : all) {
      if (index.AppliesTo(collection)) matching.push_back(index);
    }
    return matching;
  }

  friend bool operator==(const CompositeIndex&, const CompositeIndex&) = default;
};

}  // namespace backend
