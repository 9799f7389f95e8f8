/*
 * Measures text with the cached font of the given size and weight, falling back to the approximate
 * measurer when no font is available or SDL_ttf reports an error.
 */
#include "render/TtfTextMeasurer.h"

#include <SDL_ttf.h>

#include <string>

#include "ui/ApproximateTextMeasurer.h"

namespace render {

float TtfTextMeasurer::LineWidth(std::string_view line, int fontSize, bool bold) const {
  if (line.empty()) return 0;
  TTF_Font* font = fonts_->Get(fontSize, bold);
  int width = 0;
  int height = 0;
  if (font == nullptr || TTF_SizeUTF8(font, std::string(line).c_str(), &width, &height) != 0) {
    return ui::ApproximateTextMeasurer::Shared().LineWidth(line, fontSize, bold);
  }
  return static_cast<float>(width);
}

float TtfTextMeasurer::LineHeight(int fontSize, bool bold) const {
  TTF_Font* font = fonts_->Get(fontSize, bold);
  if (font == nullptr) return ui::ApproximateTextMeasurer::Shared().LineHeight(fontSize, bold);
  // The line skip is the font's recommended distance between successive baselines.
  return static_cast<float>(TTF_FontLineSkip(font));
}

}  // namespace render
