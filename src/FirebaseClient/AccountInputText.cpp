/*
 * Normalizes typed text and measures it by decoded code points rather than bytes, so a multi-byte
 * Cyrillic letter is lowered and counted as one letter.
 */
#include "FirebaseClient/AccountInputText.h"

#include <vector>

#include "ui/Utf8.h"

namespace {

char32_t Lower(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c + 0x20;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;  // Latin-1 capitals, not ×
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;             // А..Я
  // This block lies 0x50 below its small letters: Є 0x404 becomes є 0x454, while А 0x410 above
  // needs only 0x20.
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;             // Ѐ..Џ (Є, І, Ї among them)
  if (c == 0x490) return 0x491;                               // Ґ
  return c;
}

std::vector<char32_t> Decode(std::string_view text) {
  std::vector<char32_t> codePoints;
  // Next moves offset past what it read, which is what ends the loop.
  std::size_t offset = 0;
  while (offset < text.size()) codePoints.push_back(ui::Utf8::Next(text, offset));
  return codePoints;
}

}  // namespace

std::string AccountInputText::Trim(std::string_view text) { return ui::Utf8::Sanitize(ui::Utf8::Trim(text)); }

std::string AccountInputText::ToLower(std::string_view text) {
  std::string lowered;
  for (char32_t c : Decode(text)) ui::Utf8::Append(lowered, Lower(c));
  return lowered;
}

std::size_t AccountInputText::Utf16Length(std::string_view text) {
  std::size_t units = 0;
  // U+1F600 is above 0xFFFF and adds 2; я (U+044F) adds 1.
  for (char32_t c : Decode(text)) units += c > 0xFFFF ? 2 : 1;
  return units;
}
