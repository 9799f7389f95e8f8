/*
 * Estimates text size from the font size and the decoded characters alone, so a multi-byte
 * character counts once.
 */
#include "ui/ApproximateTextMeasurer.h"

#include <cmath>

#include "ui/Utf8.h"

namespace ui {

float ApproximateTextMeasurer::LineWidth(std::string_view line, int fontSize, bool bold) const {
  float width = 0;
  for (std::size_t offset = 0; offset < line.size();) {
    // Next moves offset past the character it decodes; nothing else advances the loop.
    char32_t cp = Utf8::Next(line, offset);
    width += (cp == U' ' ? kSpaceWidth : kCharacterWidth) * static_cast<float>(fontSize);
  }
  // At size 20, "a b" is 11 + 6.4 + 11 = 28.4 wide, or about 30.7 in bold.
  return bold ? width * 1.08f : width;
}

float ApproximateTextMeasurer::LineHeight(int fontSize, bool) const { return std::ceil(kLineHeight * static_cast<float>(fontSize)); }

const ApproximateTextMeasurer& ApproximateTextMeasurer::Shared() {
  static const ApproximateTextMeasurer shared;
  return shared;
}

}  // namespace ui
