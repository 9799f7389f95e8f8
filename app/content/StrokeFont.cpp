/*
 * Draws text as distances to line strokes, so that lettering can be filled like other shapes. A
 * glyph is a set of polylines on a grid 4 wide and 6 high with y downwards, scaled to the
 * requested height. Text places glyphs at a fixed advance and takes the smallest distance among
 * them; the width calculation uses the same advance, so the two must change together.
 */
#include "content/StrokeFont.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <vector>

#include "content/Sdf.h"

namespace content {

namespace {

struct Point {
  float x, y;
};
using Polyline = std::vector<Point>;

// The table is built on the first call and then searched in order. It is static, so the returned
// reference stays valid. Letters are Cyrillic code points, and a character without an entry, such
// as a space, yields an empty list. Closed outlines repeat their first point at the end.
const std::vector<Polyline>& Strokes(char32_t c) {
  static const std::vector<Polyline> none;
  static const std::vector<std::pair<char32_t, std::vector<Polyline>>> glyphs = {
      {U'0', {{{1, 0}, {3, 0}, {4, 1}, {4, 5}, {3, 6}, {1, 6}, {0, 5}, {0, 1}, {1, 0}}}},
      {U'1', {{{0.8f, 1.2f}, {2.2f, 0}, {2.2f, 6}}, {{0.8f, 6}, {3.6f, 6}}}},
      {U'2', {{{0, 1.2f}, {1, 0}, {3, 0}, {4, 1}, {4, 2.2f}, {0, 6}, {4, 6}}}},
      {U'3', {{{0, 0}, {4, 0}, {1.8f, 2.6f}, {3, 2.6f}, {4, 3.6f}, {4, 5}, {3, 6}, {1, 6}, {0, 5}}}},
      {U'4', {{{3, 6}, {3, 0}, {0, 4.2f}, {4, 4.2f}}}},
      {U'5', {{{4, 0}, {0.3f, 0}, {0, 2.7f}, {3, 2.7f}, {4, 3.7f}, {4, 5}, {3, 6}, {0, 6}}}},
      {U'6', {{{3.8f, 0.4f}, {3, 0}, {1, 0}, {0, 1.2f}, {0, 5}, {1, 6}, {3, 6}, {4, 5}, {4, 3.7f}, {3, 2.7f}, {1, 2.7f}, {0, 3.6f}}}},
      {U'7', {{{0, 0}, {4, 0}, {1.6f, 6}}}},
      {U'8',
       {{{1, 0}, {3, 0}, {4, 0.9f}, {4, 1.9f}, {3, 2.8f}, {1, 2.8f}, {0, 1.9f}, {0, 0.9f}, {1, 0}},
        {{1, 2.8f}, {0, 3.8f}, {0, 5}, {1, 6}, {3, 6}, {4, 5}, {4, 3.8f}, {3, 2.8f}}}},
      {U'9', {{{0.2f, 5.6f}, {1, 6}, {3, 6}, {4, 4.8f}, {4, 1}, {3, 0}, {1, 0}, {0, 1}, {0, 2.4f}, {1, 3.3f}, {3, 3.3f}, {4, 2.4f}}}},
      {U'Т', {{{0, 0}, {4, 0}}, {{2, 0}, {2, 6}}}},
      {U'К', {{{0, 0}, {0, 6}}, {{4, 0}, {0, 3.4f}}, {{1.3f, 2.3f}, {4, 6}}}},
      {U'Д', {{{0.6f, 5}, {1.4f, 1.6f}, {1.6f, 0}, {3.5f, 0}, {3.5f, 5}}, {{-0.4f, 6.3f}, {-0.4f, 5}, {4.4f, 5}, {4.4f, 6.3f}}}},
      {U'В', {{{0, 0}, {0, 6}, {3, 6}, {4, 5}, {4, 4}, {3, 3}, {0, 3}}, {{0, 0}, {2.8f, 0}, {3.6f, 0.8f}, {3.6f, 2.2f}, {2.8f, 3}}}},
      {U'С', {{{4, 1}, {3, 0}, {1, 0}, {0, 1}, {0, 5}, {1, 6}, {3, 6}, {4, 5}}}},
      {U'Е', {{{4, 0}, {0, 0}, {0, 6}, {4, 6}}, {{0, 3}, {3.2f, 3}}}},
      {U'А', {{{0, 6}, {2, 0}, {4, 6}}, {{0.7f, 4}, {3.3f, 4}}}},
  };
  for (const auto& [character, strokes] : glyphs) {
    if (character == c) return strokes;
  }
  return none;
}

constexpr float kAdvance = 5.6f;  // glyph width plus spacing, in grid units

}  // namespace

float StrokeFont::Glyph(char32_t character, float x, float y, float left, float top, float height, float weight) {
  const float unit = height / 6;
  const float half = weight * unit / 2;
  // Strokes are inset by half their width so that the glyph fits its box.
  const float inset = half;
  // Shrinking by the inset keeps the thick lines within the height. At height 60 and weight 1,
  // half is 5 and scale 50 / 6, so grid row 6 lands at 55 and its stroke ends at 60.
  const float scale = (height - 2 * inset) / 6;
  // Stays this large when the character has no strokes, which paints nothing.
  float best = 1e9f;
  for (const Polyline& line : Strokes(character)) {
    for (std::size_t i = 1; i < line.size(); ++i) {
      float ax = left + inset + line[i - 1].x * scale, ay = top + inset + line[i - 1].y * scale;
      float bx = left + inset + line[i].x * scale, by = top + inset + line[i].y * scale;
      best = std::min(best, Sdf::Segment(x, y, ax, ay, bx, by, half));
    }
  }
  return best;
}

float StrokeFont::TextWidth(std::u32string_view text, float height) {
  if (text.empty()) return 0;
  float unit = height / 6;
  // The last glyph has no spacing after it, so 1.6 units come off: two characters at height 60
  // take (11.2 - 1.6) * 10 = 96. Empty text returns early because this would go negative.
  return (static_cast<float>(text.size()) * kAdvance - (kAdvance - 4)) * unit;
}

// Distances hold only near the text. Beyond about one height to the side a glyph is skipped, and
// if all are, the result is the huge starting value. Characters without strokes still take up an
// advance.
float StrokeFont::Text(std::u32string_view text, float x, float y, float left, float top, float height, float weight) {
  float unit = height / 6;
  float best = 1e9f;
  for (std::size_t i = 0; i < text.size(); ++i) {
    float glyphLeft = left + static_cast<float>(i) * kAdvance * unit;
    // Skip glyphs far from the point.
    if (x < glyphLeft - height || x > glyphLeft + 5 * unit + height) continue;
    best = std::min(best, Glyph(text[i], x, y, glyphLeft, top, height, weight));
  }
  return best;
}

}  // namespace content
