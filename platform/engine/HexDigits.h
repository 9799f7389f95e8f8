#pragma once

namespace engine {

// Hexadecimal digits as the text formats read them (GUIDs, percent-encoded paths).
class HexDigits {
 public:
  HexDigits() = delete;

  // The value of a digit of either case; -1 for any other character.
  static constexpr int Value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }
};

}  // namespace engine
