#include "content/TablePainter.h"

#include <algorithm>
#include <cmath>

#include "content/Raster.h"
#include "content/Sdf.h"
#include "content/StrokeFont.h"

namespace content {

namespace {

constexpr float W = TablePainter::kWidth;
constexpr float H = TablePainter::kHeight;
constexpr float kRimX = 600;
constexpr float kRimY = 320;

// Distance to the table's outline, a stadium centred on the picture. Every ring of the table is
// this outline moved inwards, so one distance serves them all (d + inset).
float Outline(float x, float y) {
  float reach = kRimX - kRimY;
  return Sdf::Segment(x, y, W / 2 - reach, H / 2, W / 2 + reach, H / 2, kRimY);
}

}  // namespace

std::unique_ptr<ui::Sprite> TablePainter::Paint(std::u32string_view title, unsigned clothRgb, std::string name) {
  const Rgba cloth = Rgba::Hex(clothRgb);
  // Outside the table the picture is clear: the scene's backdrop shows around it.
  const Rgba clear = Rgba::Hex(0x000000, 0);
  const Rgba shadow = Rgba::Hex(0x000000, 0.45f), gold = Rgba::Hex(0xC8963E), line = cloth.Shade(0.3f).WithAlpha(0.5f);
  const Rgba woodTop = Rgba::Hex(0x8A5A2B), woodBottom = Rgba::Hex(0x4E2F14);
  Raster r(kWidth, kHeight);
  r.Compose([&](float x, float y) {
    Rgba color = Rgba::Over(clear, shadow, Raster::Coverage(Outline(x, y - 10) - 6));
    float d = Outline(x, y);
    if (d > 1) return color;
    color = Rgba::Over(color, Rgba::Mix(woodTop, woodBottom, y / H), Raster::Coverage(d));
    color = Rgba::Over(color, gold, Raster::Coverage(std::abs(d + 18) - 1.5f));
    float c = std::clamp(Sdf::Length((x - W / 2) / (kRimX * 1.1f), (y - H * 0.45f) / (kRimY * 1.1f)), 0.0f, 1.0f);
    color = Rgba::Over(color, Rgba::Mix(cloth.Shade(0.18f), cloth.Shade(-0.35f), c), Raster::Coverage(d + 28));
    return Rgba::Over(color, line, Raster::Coverage(std::abs(d + 110) - 1.5f));
  });
  const float titleHeight = 54;
  const float width = StrokeFont::TextWidth(title, titleHeight);
  const float left = W / 2 - width / 2, top = H / 2 - titleHeight / 2;
  r.Fill(left - 4, top - 4, left + width + 4, top + titleHeight + 4, cloth.Shade(0.35f).WithAlpha(0.35f),
         [=](float x, float y) { return StrokeFont::Text(title, x, y, left, top, titleHeight, 1.1f); });
  return r.ToSprite(std::move(name));
}

}  // namespace content
