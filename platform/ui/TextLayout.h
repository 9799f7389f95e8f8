#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ui/TextMeasurer.h"

namespace ui {

struct TextLine {
  std::string text;
  float width = 0;
};

// Breaks plain text into lines: at every '\n', and, with a positive wrap width, before a word
// that would pass it; a word wider than the whole width is broken between characters.
// The text is taken literally: nothing in it is interpreted as markup.
class TextLayout {
 public:
  static std::vector<TextLine> Break(std::string_view text, const TextMeasurer& measurer, int fontSize, bool bold, float wrapWidth);
};

}  // namespace ui
