#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Chat texts measured the way the chat's limits count them: in UTF-16 code units, so a letter
// of the Latin or Cyrillic alphabet is one unit and an emoji past U+FFFF is two. Texts are
// UTF-8; invalid bytes count as one unit each.
class ChatText {
 public:
  ChatText() = delete;

  static std::size_t Utf16Length(std::string_view text);
  // The longest prefix of at most `maxUnits` units. A character of two units that would be cut
  // in half is left out whole, so no lone high surrogate ends the text.
  static std::string_view CutToUnits(std::string_view text, std::size_t maxUnits);
  // The text when it has at most `maxUnits` units, else its first `maxUnits` units and "...".
  static std::string Abbreviate(std::string_view text, std::size_t maxUnits);
  // Empty or made of white space only (the client's one white-space set, ui::Utf8).
  static bool IsBlank(std::string_view text);
};
