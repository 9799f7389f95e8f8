#pragma once

#include <memory>
#include <string>

#include "ui/Sprite.h"

namespace content {

// Paints the table artwork of a game mode: a wooden oval table with cloth of the mode's colour
// and the mode's title written faintly in the middle.
class TablePainter {
 public:
  static constexpr int kWidth = 1280;
  static constexpr int kHeight = 720;

  // `title` in the stroke font's characters (for example U"СЕКА 36").
  static std::unique_ptr<ui::Sprite> Paint(std::u32string_view title, unsigned clothRgb, std::string name);
};

}  // namespace content
