#include "Chat/ChatText.h"

#include "ui/Utf8.h"

namespace {

std::size_t UnitsOf(char32_t codePoint) { return codePoint > 0xFFFF ? 2 : 1; }

bool IsWhiteSpace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
         c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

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
    if (units > maxUnits) return text.substr(0, offset);
    offset = next;
  }
  return text;
}

std::string ChatText::Abbreviate(std::string_view text, std::size_t maxUnits) {
  const std::string_view kept = CutToUnits(text, maxUnits);
  if (kept.size() == text.size()) return std::string(text);
  return std::string(kept) + "...";
}

bool ChatText::IsBlank(std::string_view text) {
  for (std::size_t offset = 0; offset < text.size();) {
    if (!IsWhiteSpace(ui::Utf8::Next(text, offset))) return false;
  }
  return true;
}
