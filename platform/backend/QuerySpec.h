#pragma once

#include <optional>
#include <string>
#include <vector>

#include "backend/ResourcePath.h"
#include "backend/Value.h"

namespace backend {

enum class FilterOp { EqualTo, ArrayContains, GreaterThan, LessThan };
enum class Direction { Ascending, Descending };

struct Filter {
  std::string field;
  FilterOp op = FilterOp::EqualTo;
  Value value;  // always a scalar
};

// One ordering key: a field, or the document id.
struct Order {
  std::string field;
  Direction direction = Direction::Ascending;
  bool documentId = false;
  bool byDocumentId() const { return documentId; }
};

// What a query asks for, as data: the storage runs it and the access rules judge it.
struct QuerySpec {
  ResourcePath collection;
  std::vector<Filter> filters;
  std::vector<Order> orders;              // as given by the caller
  std::optional<std::size_t> limit;
  std::optional<std::vector<Value>> startAfter;  // one value per ordering key, in order
  // For a listener only: a document that stays in the result is reported changed only when one
  // of these fields changed (one that enters or leaves the result always is). None: any write.
  std::optional<std::vector<std::string>> watchedFields = std::nullopt;

  // The ordering actually applied: the given keys, then the document id in the direction of
  // the last given key unless the id is already a key (ascending id when none is given).
  std::vector<Order> EffectiveOrders() const;
  // The first error of the query's shape: an invalid collection, a non-scalar filter value,
  // a zero limit, more cursor values than ordering keys, or an unnamed watched field.
  std::optional<Error> Validate() const;
};

}  // namespace backend
