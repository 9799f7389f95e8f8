#pragma once

#include <string_view>

namespace net {

// Strict UTF-8 validation: overlong forms, surrogate code points, values above U+10FFFF and
// truncated sequences are invalid. A leading byte-order mark is an ordinary character.
class Utf8 {
 public:
  static bool IsValid(std::string_view text) noexcept;
};

}  // namespace net
