/*
 * Works out which index rows a document contributes and how they change with a write. Fields and
 * Composites build ordered sets of rows from a document's fields, and the change functions take
 * the difference of the old and new sets in both directions. The comparison operators define the
 * order of these sets and also what counts as the same row, so an unchanged row appears in neither
 * list.
 */
#include "backend/IndexEntries.h"

#include <algorithm>
#include <iterator>
#include <tuple>

#include "backend/QueryEvaluator.h"

namespace backend {

IndexKey IndexKey::Of(const Value& scalar) {
  // The kind comes from the original scalar, because the kept value no longer tells a bool or a
  // timestamp from a number. The 0 stays for null, which the switch leaves alone.
  IndexKey key{ScalarKind(scalar), Value(0)};
  switch (scalar.type()) {
    case Value::Type::Bool: key.value = Value(scalar.asBool() ? 1 : 0); break;
    case Value::Type::Timestamp: key.value = Value(scalar.asTimestamp().micros()); break;
    case Value::Type::Integer:
    case Value::Type::Double:
    case Value::Type::String: key.value = scalar; break;
    default: break;
  }
  return key;
}

bool operator<(const IndexKey& a, const IndexKey& b) {
  // Kinds are compared first, so CompareValues only sees two values of the same kind.
  if (a.kind != b.kind) return a.kind < b.kind;
  return CompareValues(a.value, b.value) < 0;
}

bool operator<(const FieldEntry& a, const FieldEntry& b) {
  // Since false sorts before true, a field's scalar row comes before its element rows.
  return std::tie(a.field, a.member, a.key) < std::tie(b.field, b.member, b.key);
}

bool operator<(const CompositeEntry& a, const CompositeEntry& b) {
  return std::tie(a.arrayField, a.sortField, a.member, a.sort) < std::tie(b.arrayField, b.sortField, b.member, b.sort);
}

std::set<FieldEntry> IndexEntries::Fields(const Map& fields) {
  std::set<FieldEntry> entries;
  for (const auto& [name, value] : fields) {
    if (value.isScalar()) {
      entries.insert(FieldEntry{name, false, IndexKey::Of(value)});
    } else if (value.type() == Value::Type::Array) {
      // The set folds equal elements: ["a", "a", "b"] gives two rows, and an empty array gives
      // none.
      for (const Value& item : value.asArray()) {
        if (item.isScalar()) entries.insert(FieldEntry{name, true, IndexKey::Of(item)});
      }
    }
  }
  return entries;
}

std::set<CompositeEntry> IndexEntries::Composites(const Map& fields, const std::vector<CompositeIndex>& indexes) {
  std::set<CompositeEntry> entries;
  for (const CompositeIndex& index : indexes) {
    const auto array = fields.find(index.arrayField);
    const auto sort = fields.find(index.sortField);
    // A document without both fields has no row in this index.
    if (array == fields.end() || sort == fields.end()) continue;
    if (array->second.type() != Value::Type::Array || !sort->second.isScalar()) continue;
    // Each element is paired with the one sort value: ["x", "y"] with a sort field of 5 gives the
    // rows (x, 5) and (y, 5).
    for (const Value& item : array->second.asArray()) {
      if (item.isScalar()) {
        entries.insert(CompositeEntry{index.arrayField, index.sortField, IndexKey::Of(item), IndexKey::Of(sort->second)});
      }
    }
  }
  return entries;
}

namespace {

template <class Entry>
IndexChanges<Entry> Changes(const std::set<Entry>& before, const std::set<Entry>& after) {
  IndexChanges<Entry> changes;
  // set_difference needs both ranges sorted by the same operator<, which the sets provide. Going
  // from ["a", "b"] to ["b", "c"] removes the row for a, adds the one for c and leaves b alone.
  std::set_difference(before.begin(), before.end(), after.begin(), after.end(), std::back_inserter(changes.removed));
  std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(changes.added));
  return changes;
}

}  // namespace

IndexChanges<FieldEntry> IndexEntries::FieldChanges(const Map* before, const Map* after) {
  // A null document counts as an empty set, so a creation only adds rows and a deletion only
  // removes them.
  return Changes(before != nullptr ? Fields(*before) : std::set<FieldEntry>(), after != nullptr ? Fields(*after) : std::set<FieldEntry>());
}

IndexChanges<CompositeEntry> IndexEntries::CompositeChanges(const Map* before, const Map* after, const std::vector<CompositeIndex>& indexes) {
  if (indexes.empty()) return {};
  return Changes(before != nullptr ? Composites(*before, indexes) : std::set<CompositeEntry>(),
                 after != nullptr ? Composites(*after, indexes) : std::set<CompositeEntry>());
}

}  // namespace backend
