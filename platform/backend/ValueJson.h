#pragma once

#include <nlohmann/json.hpp>

#include "backend/Result.h"
#include "backend/Value.h"

namespace backend {

// Values as JSON: the form of stored documents and of values on the service's wire. A
// timestamp is the object {"$t": microseconds}; a map key that begins with '$' gets one more
// '$', so no map can be mistaken for a timestamp.
class ValueJson {
 public:
  // Fails with InvalidArgument for what cannot be kept: an empty field name, text that is not
  // UTF-8, a non-finite double, or nesting deeper than ValueCodec::kMaxDepth.
  static Result<nlohmann::json> ToJson(const Value& value, int depth = 0);
  static Value FromJson(const nlohmann::json& json);
};

}  // namespace backend
