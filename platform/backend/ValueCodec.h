#pragma once

#include <string>
#include <string_view>

#include "backend/Result.h"
#include "backend/Value.h"

namespace backend {

// The stored text form of a document's fields: JSON, with a timestamp as the object
// {"$t": microseconds} and a map key that begins with '$' written with one more '$', so no
// stored map can be mistaken for a timestamp.
class ValueCodec {
 public:
  static constexpr std::size_t kMaxEncodedBytes = 1 << 20;
  static constexpr int kMaxDepth = 32;

  // Fails with InvalidArgument for what the store cannot keep: an empty field name, text that
  // is not UTF-8, a non-finite double, nesting deeper than kMaxDepth, or more than
  // kMaxEncodedBytes of text.
  static Result<std::string> Encode(const Map& fields);
  static Result<Map> Decode(std::string_view text);

  static bool IsValidUtf8(std::string_view text);
  // Number of code points of valid UTF-8 text.
  static std::size_t CodePointCount(std::string_view text);
};

}  // namespace backend
