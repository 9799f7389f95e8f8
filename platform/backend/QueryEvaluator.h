#pragma once

#include <string>
#include <vector>

#include "backend/QuerySpec.h"
#include "backend/StorageRecords.h"
#include "backend/Value.h"

namespace backend {

// The meaning of a query, evaluated on one document in memory. The storage narrows candidates
// with its indexes; every candidate is still judged here, so an index only ever changes speed.
//
// - EqualTo: the field is a scalar equal to the value (numbers by value).
// - ArrayContains: the field is an array with an element equal to the value.
// - GreaterThan / LessThan: the field is a scalar of the same kind (null, bool, number,
//   timestamp, string) that lies above / below the value.
// - An ordering field must be present and scalar, or the document is not in the result.
class QueryEvaluator {
 public:
  explicit QueryEvaluator(const QuerySpec& spec);

  bool Matches(const std::string& id, const Map& fields) const;
  // Orders two matching documents: <0 when a comes first.
  int Compare(const std::string& idA, const Map& a, const std::string& idB, const Map& b) const;
  // True when the document lies strictly after the cursor (or there is none).
  bool IsAfterCursor(const std::string& id, const Map& fields) const;
  // Puts matching documents read in no particular order into the query's order and cuts
  // them to its limit.
  void Arrange(std::vector<StoredDocument>& documents) const;

 private:
  const Value* Key(const Order& order, const std::string& id, const Map& fields, Value& idHolder) const;

  const QuerySpec& spec_;
  std::vector<Order> orders_;
};

// The kind of a scalar for range filters: values of different kinds never satisfy a range.
int ScalarKind(const Value& value);

}  // namespace backend
