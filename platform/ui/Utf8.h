#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ui {

// UTF-8 helpers for texts typed by users or received from the network. Character counts are
// code points; invalid bytes count as one character each and are replaced when sanitized.
class Utf8 {
 public:
  // The text with every invalid sequence replaced by U+FFFD.
  static std::string Sanitize(std::string_view text);
  // Number of code points.
  static std::size_t Length(std::string_view text);
  // The longest prefix of at most `maxCharacters` code points (never cuts a character).
  static std::string_view Prefix(std::string_view text, std::size_t maxCharacters);
  // Removes the last code point; returns false on an empty text.
  static bool PopBack(std::string& text);
  // Byte length of the sequence that starts at `text[offset]` (1 for an invalid byte).
  static std::size_t SequenceLength(std::string_view text, std::size_t offset);
  // Decodes the code point at `offset` and advances it; invalid bytes give U+FFFD.
  static char32_t Next(std::string_view text, std::size_t& offset);
  static void Append(std::string& text, char32_t codePoint);
  // White space as the platform's string tests know it: ASCII \t-\r and space, U+0085, U+00A0
  // and the Unicode space and line/paragraph separators.
  static bool IsWhiteSpace(char32_t codePoint);
  // The text without white space at either end.
  static std::string_view Trim(std::string_view text);
};

}  // namespace ui
