#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace backend {

// Base64 text of bytes, in the two alphabets the backend stores and signs with. Decoding is
// total: any text gives bytes or nothing.
class Base64 {
 public:
  enum class Alphabet {
    Standard,      // with padding (stored secrets)
    UrlNoPadding,  // URL-safe, without padding (ID tokens)
  };

  static std::string Encode(const unsigned char* bytes, std::size_t size, Alphabet alphabet);
  // Nothing for text that is not base64 of this alphabet, and for empty text (no part of
  // anything the backend writes is empty).
  static std::optional<std::vector<unsigned char>> Decode(std::string_view text, Alphabet alphabet);
};

}  // namespace backend
