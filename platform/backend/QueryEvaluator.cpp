/*
 * Judges documents in memory against a query's filters, ordering and cursor. Matches decides
 * membership, Compare and IsAfterCursor walk the same effective orders key by key, and Arrange
 * sorts and cuts a batch. The spec is held by reference and must outlive the evaluator.
 */
#include "backend/QueryEvaluator.h"

#include <algorithm>

namespace backend {

int ScalarKind(const Value& value) { return value.isScalar() ? TypeRank(value.type()) : -1; }

namespace {

bool FilterHolds(const Filter& filter, const Map& fields) {
  const auto it = fields.find(filter.field);
  if (it == fields.end()) return false;
  const Value& stored = it->second;
  switch (filter.op) {
    case FilterOp::EqualTo: return stored.isScalar() && stored == filter.value;
    case FilterOp::ArrayContains:
      if (stored.type() != Value::Type::Array) return false;
      for (const Value& item : stored.asArray()) {
        if (item.isScalar() && item == filter.value) return true;
      }
      return false;
    case FilterOp::GreaterThan:
      // The kinds must agree before values are compared, so the string "5" is neither above nor
      // below the number 3.
      return stored.isScalar() && ScalarKind(stored) == ScalarKind(filter.value) && CompareValues(stored, filter.value) > 0;
    case FilterOp::LessThan:
      return stored.isScalar() && ScalarKind(stored) == ScalarKind(filter.value) && CompareValues(stored, filter.value) < 0;
  }
  return false;
}

}  // namespace

QueryEvaluator::QueryEvaluator(const QuerySpec& spec) : spec_(spec), orders_(spec.EffectiveOrders()) {}

// Returns a pointer into the fields, or into idHolder for the id, so it lasts only as long as they
// do. Null means the field is missing or not scalar.
const Value* QueryEvaluator::Key(const Order& order, const std::string& id, const Map& fields, Value& idHolder) const {
  if (order.byDocumentId()) {
    idHolder = Value(id);
    return &idHolder;
  }
  const auto it = fields.find(order.field);
  return it == fields.end() || !it->second.isScalar() ? nullptr : &it->second;
}

bool QueryEvaluator::Matches(const std::string& id, const Map& fields) const {
  for (const Filter& filter : spec_.filters) {
    if (!FilterHolds(filter, fields)) return false;
  }
  Value idHolder;
  for (const Order& order : orders_) {
    if (Key(order, id, fields, idHolder) == nullptr) return false;
  }
  return true;
}

int QueryEvaluator::Compare(const std::string& idA, const Map& a, const std::string& idB, const Map& b) const {
  // Two holders, because both id keys must be alive at once for the comparison.
  Value holderA, holderB;
  for (const Order& order : orders_) {
    const Value* keyA = Key(order, idA, a, holderA);
    const Value* keyB = Key(order, idB, b, holderB);
    if (keyA == nullptr || keyB == nullptr) continue;
    const int order3 = CompareValues(*keyA, *keyB);
    if (order3 != 0) return order.direction == Direction::Ascending ? order3 : -order3;
  }
  return 0;
}

bool QueryEvaluator::IsAfterCursor(const std::string& id, const Map& fields) const {
  if (!spec_.startAfter) return true;
  const auto& cursor = *spec_.startAfter;
  Value holder;
  // With score descending then id ascending and the cursor (10, "b"), score 12 compares as 1, is
  // flipped to -1 and lies before it; score 10 with id "c" ties on the first key and passes on the
  // second.
  for (std::size_t i = 0; i < cursor.size(); ++i) {
    const Value* key = Key(orders_[i], id, fields, holder);
    if (key == nullptr) return false;
    int order3 = CompareValues(*key, cursor[i]);
    if (orders_[i].direction == Direction::Descending) order3 = -order3;
    if (order3 != 0) return order3 > 0;
  }
  return false;  // equal on every cursor key: the cursor document itself, not after it
}

void QueryEvaluator::Arrange(std::vector<StoredDocument>& documents) const {
  std::stable_sort(documents.begin(), documents.end(), [&](const StoredDocument& a, const StoredDocument& b) {
    return Compare(a.path.id(), a.fields, b.path.id(), b.fields) < 0;
  });
  // The cut must follow the sort, or it would drop arbitrary documents. The cursor is not applied
  // here, so documents up to it must be removed beforehand or they use up the limit.
  if (spec_.limit && documents.size() > *spec_.limit) documents.resize(*spec_.limit);
}

}  // namespace backend
