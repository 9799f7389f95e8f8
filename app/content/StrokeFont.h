#pragma once

#include <string_view>

namespace content {

// The few characters the pictures carry (digits and a handful of Cyrillic capitals), drawn
// as strokes on a 4 x 6 grid. Used for card ranks and the tables' titles.
class StrokeFont {
 public:
  // Signed distance of the pixel centre (x, y) to the glyph of `character` placed with its
  // top left at (left, top) and `height` pixels tall; `weight` is the stroke width in grid
  // units. Unknown characters draw nothing (a large distance).
  static float Glyph(char32_t character, float x, float y, float left, float top, float height, float weight = 0.9f);
  // Width in pixels of a text at that height (glyphs 4 units wide, 1.6 units apart).
  static float TextWidth(std::u32string_view text, float height);
  // Distance to a whole line of text.
  static float Text(std::u32string_view text, float x, float y, float left, float top, float height, float weight = 0.9f);
};

}  // namespace content
