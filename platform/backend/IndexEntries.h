#pragma once

#include <compare>
#include <set>
#include <string>
#include <vector>

#include "backend/CompositeIndex.h"
#include "backend/Value.h"

namespace backend {

// A scalar as the indexes keep it: its kind (ScalarKind) and its value, where null is kept as
// 0, a bool as 0 or 1 and a timestamp as its microseconds.
struct IndexKey {
  int kind = 0;
  Value value;

  static IndexKey Of(const Value& scalar);
  friend bool operator<(const IndexKey& a, const IndexKey& b);
  friend bool operator==(const IndexKey& a, const IndexKey& b) { return !(a < b) && !(b < a); }
};

// One row of the single-field index: a top-level scalar field (member false) or one element
// of a top-level array field (member true).
struct FieldEntry {
  std::string field;
  bool member = false;
  IndexKey key;
  friend bool operator<(const FieldEntry& a, const FieldEntry& b);
};

// One row of a composite index: an element of the array field with the sort field's value.
struct CompositeEntry {
  std::string arrayField;
  std::string sortField;
  IndexKey member;
  IndexKey sort;
  friend bool operator<(const CompositeEntry& a, const CompositeEntry& b);
};

// The index rows a write removes and adds.
template <class Entry>
struct IndexChanges {
  std::vector<Entry> removed;
  std::vector<Entry> added;
};

// What a document contributes to the indexes. Maps, and arrays inside arrays, are not indexed.
class IndexEntries {
 public:
  static std::set<FieldEntry> Fields(const Map& fields);
  static std::set<CompositeEntry> Composites(const Map& fields, const std::vector<CompositeIndex>& indexes);

  // The rows that change when a document goes from `before` to `after` (null: no document);
  // `indexes` are the composite indexes of the document's collection.
  static IndexChanges<FieldEntry> FieldChanges(const Map* before, const Map* after);
  static IndexChanges<CompositeEntry> CompositeChanges(const Map* before, const Map* after, const std::vector<CompositeIndex>& indexes);
};

}  // namespace backend
