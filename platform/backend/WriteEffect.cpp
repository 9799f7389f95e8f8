/*
 * Works out what one write does to one document, without storing anything. Check tests the target
 * path, and After takes the fields before the write and returns those after it. An empty optional
 * stands for a document that does not exist, on the way in and on the way out.
 */
#include "backend/WriteEffect.h"

namespace backend {

namespace {

// Takes the fields by value, so when a later field fails, the caller's map is untouched by the
// earlier sums.
Result<Map> ApplyIncrements(Map fields, const std::map<std::string, std::int64_t>& deltas, std::optional<std::int64_t> minimumAfter,
                            const std::string& path) {
  for (const auto& [field, delta] : deltas) {
    // A missing field counts as 0 and is created, even by a delta of 0.
    std::int64_t current = 0;
    const auto found = fields.find(field);
    if (found != fields.end()) {
      if (found->second.type() != Value::Type::Integer) {
        return MakeError(ErrorCode::FailedPrecondition, "the field " + field + " of " + path + " is not an integer");
      }
      current = found->second.asInteger();
    }
    std::int64_t sum = 0;
    // Must come before the floor check, which would otherwise compare a wrapped sum.
    if (__builtin_add_overflow(current, delta, &sum)) {
      return MakeError(ErrorCode::FailedPrecondition, "the field " + field + " of " + path + " would overflow");
    }
    // With a floor of 0, a field at 30 may take a delta of -30 but not -50, which would leave -20.
    if (minimumAfter && sum < *minimumAfter) {
      return MakeError(ErrorCode::FailedPrecondition,
                       "the field " + field + " of " + path + " would fall below " + std::to_string(*minimumAfter));
    }
    fields[field] = Value(sum);
  }
  return fields;
}

}  // namespace

std::optional<Error> WriteEffect::Check(const WriteOperation& write) {
  if (!write.path.valid()) return *write.path.error();
  if (!write.path.isDocument()) return MakeError(ErrorCode::InvalidArgument, "a write needs a document path");
  return std::nullopt;
}

// An error means the write cannot apply; a success holding an empty optional means the document is
// gone.
Result<std::optional<Map>> WriteEffect::After(const std::optional<Map>& before, const WriteOperation& write) {
  switch (write.kind) {
    case WriteOperation::Kind::Set: return std::optional<Map>(write.fields);
    case WriteOperation::Kind::Update: {
      if (!before) return MakeError(ErrorCode::NotFound, "no document to update at " + write.path.ToString());
      Map after = *before;
      // Merges at the top level only: fields not named keep their values, and a named field that
      // holds a map is replaced whole.
      for (const auto& [field, value] : write.fields) after[field] = value;
      return std::optional<Map>(std::move(after));
    }
    case WriteOperation::Kind::Increment: {
      if (!before) return MakeError(ErrorCode::NotFound, "no document to update at " + write.path.ToString());
      auto incremented = ApplyIncrements(*before, write.deltas, write.minimumAfter, write.path.ToString());
      if (!incremented) return incremented.error();
      return std::optional<Map>(std::move(incremented.value()));
    }
    // Succeeds whether or not the document existed.
    case WriteOperation::Kind::Delete: return std::optional<Map>();
    case WriteOperation::Kind::Create: {
      if (before) return MakeError(ErrorCode::FailedPrecondition, "the document " + write.path.ToString() + " exists already");
      return std::optional<Map>(write.fields);
    }
  }
  return MakeError(ErrorCode::Internal, "unknown write kind");
}

}  // namespace backend
