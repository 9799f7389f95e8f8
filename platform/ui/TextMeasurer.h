#pragma once

#include <string_view>

namespace ui {

// Measures single lines of text in canvas units; the renderer supplies one backed by the real
// font, headless code uses ApproximateTextMeasurer. Line breaking is done by TextLayout on top
// of it, so that what is measured and what is drawn break the same way.
class TextMeasurer {
 public:
  virtual ~TextMeasurer() = default;
  virtual float LineWidth(std::string_view line, int fontSize, bool bold) const = 0;
  virtual float LineHeight(int fontSize, bool bold) const = 0;
};

}  // namespace ui
