/*
 * Builds the chip picture back to front in one raster, each fill covering part of what lies below
 * it, and hands the result over as a sprite.
 */
#include "content/ChipPainter.h"

#include <cmath>
#include <numbers>

#include "content/Raster.h"
#include "content/Sdf.h"

namespace content {

std::unique_ptr<ui::Sprite> ChipPainter::Paint(std::string name) {
  constexpr float S = kSize, C = S / 2;
  Raster r(kSize, kSize);
  const Rgba body = Rgba::Hex(0xC62828), edge = Rgba::Hex(0x8E1B1B);
  // The shadow is the same size as the chip but centred 2 pixels lower, so only a thin crescent
  // shows under it.
  r.FillAll(Rgba::Hex(0x000000, 0.35f), [](float x, float y) { return Sdf::Circle(x, y, C, C + 2, C - 2); });
  r.FillAll(edge, [](float x, float y) { return Sdf::Circle(x, y, C, C, C - 2); });
  r.FillAll(body, [](float x, float y) { return Sdf::Circle(x, y, C, C, C - 4); });
  // Eight white marks around the edge.
  r.FillAll(Rgba::Hex(0xF5F5F5), [](float x, float y) {
    float d = 1e9f;
    for (int i = 0; i < 8; ++i) {
      float a = static_cast<float>(i) * std::numbers::pi_v<float> / 4;
      float ca = std::cos(a), sa = std::sin(a);
      d = std::min(d, Sdf::Segment(x, y, C + ca * (C - 16), C + sa * (C - 16), C + ca * (C - 6), C + sa * (C - 6), 5));
    }
    // With their round ends the marks span radius 27 to 47; the clip at 44 keeps the dark rim
    // between 44 and 46 unbroken.
    return Sdf::Intersect(d, Sdf::Circle(x, y, C, C, C - 4));
  });
  // Taking the absolute distance to a circle of radius 27 and subtracting 1.5 leaves a ring 3
  // pixels wide.
  r.FillAll(Rgba::Hex(0xF5F5F5), [](float x, float y) { return std::abs(Sdf::Circle(x, y, C, C, C - 21)) - 1.5f; });
  r.Paint(0, 0, S, S, [](float x, float y) { return Sdf::Circle(x, y, C, C, C - 24); },
          [=](float, float y) { return Rgba::Mix(body.Shade(0.15f), body.Shade(-0.15f), y / S); });
  return r.ToSprite(std::move(name));
}

}  // namespace content
