/*
 * Walks UTF-8 text by code point and adds up the UTF-16 units each one takes. Limits are in units,
 * while cuts are made at byte offsets between characters.
 */
#include "Chat/ChatText.h"

#include "ui/Utf8.h"

namespace {

std::size_t UnitsOf(char32_t codePoint) { return codePoint > 0xFFFF ? 2 : 1; }

}  // namespace

std::size_t ChatText::Utf16Length(std::string_view text) {
  std::size_t units = 0;
  for (std::size_t offset = 0; offset < text.size();) units += UnitsOf(ui::Utf8::Next(text, offset));
  return units;
}

std::string_view ChatText::CutToUnits(std::string_view text, std::size_t maxUnits) {
  std::size_t units = 0;
  for (std::size_t offset = 0; offset < text.size();) {
    std::size_t next = offset;
    units += UnitsOf(ui::Utf8::Next(text, next));
    // The offset still stands before the character that went over: cutting "a" plus an emoji to 2
    // units reaches 1 + 2 = 3, so only "a" is kept.
    if (units > maxUnits) return text.substr(0, offset);
    offset = next;
  }
  return text;
}

std::string ChatText::Abbreviate(std::string_view text, std::size_t maxUnits) {
  const std::string_view kept = CutToUnits(text, maxUnits);
  if (kept.size() == text.size()) return std::string(text);
  // The dots come on top of maxUnits.
  return std::string(kept) + "...";
}

bool ChatText::IsBlank(std::string_view text) { return ui::Utf8::Trim(text).empty(); }
