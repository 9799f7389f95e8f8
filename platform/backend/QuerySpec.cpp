/*
 * Completes a query's ordering and checks its shape. Validate() measures a cursor against
 * EffectiveOrders(), so changing how keys are completed also changes which cursors are accepted.
 */
#include "backend/QuerySpec.h"

namespace backend {

std::vector<Order> QuerySpec::EffectiveOrders() const {
  std::vector<Order> effective = orders;
  bool hasId = false;
  for (const Order& order : orders) hasId = hasId || order.byDocumentId();
  // The id breaks ties, so documents with equal keys still have one fixed order. Ordering by score
  // descending becomes score descending, id descending; no ordering at all becomes id ascending.
  if (!hasId) effective.push_back(Order{"", orders.empty() ? Direction::Ascending : orders.back().direction, true});
  return effective;
}

std::optional<Error> QuerySpec::Validate() const {
  // Validity comes first because a broken path keeps the segments before its error: "a//b" holds
  // just "a", which isCollection() would accept.
  if (!collection.valid()) return collection.error();
  if (!collection.isCollection()) return MakeError(ErrorCode::InvalidArgument, "a query needs a collection path");
  for (const Filter& filter : filters) {
    if (filter.field.empty()) return MakeError(ErrorCode::InvalidArgument, "a filter names no field");
    if (!filter.value.isScalar()) return MakeError(ErrorCode::InvalidArgument, "filter values must be scalars (field " + filter.field + ")");
  }
  for (const Order& order : orders) {
    if (!order.byDocumentId() && order.field.empty()) return MakeError(ErrorCode::InvalidArgument, "an ordering names no field");
  }
  if (limit && *limit == 0) return MakeError(ErrorCode::InvalidArgument, "a limit must be positive");
  if (watchedFields) {
    if (watchedFields->empty()) return MakeError(ErrorCode::InvalidArgument, "a listener watches at least one field");
    for (const std::string& field : *watchedFields) {
      if (field.empty()) return MakeError(ErrorCode::InvalidArgument, "a watched field names no field");
    }
  }
  // A cursor may be shorter than the ordering but not longer: one given field makes two keys, so
  // three values are refused. This also keeps effective[i] in range below.
  if (startAfter && startAfter->size() > EffectiveOrders().size()) {
    return MakeError(ErrorCode::InvalidArgument, "the cursor has more values than the query has ordering keys");
  }
  if (startAfter) {
    const auto effective = EffectiveOrders();
    for (std::size_t i = 0; i < startAfter->size(); ++i) {
      if (effective[i].byDocumentId() && (*startAfter)[i].type() != Value::Type::String) {
        return MakeError(ErrorCode::InvalidArgument, "a document id in a cursor must be a string");
      }
    }
  }
  return std::nullopt;
}

}  // namespace backend
