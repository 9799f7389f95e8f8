/*
 * Each widget is drawn on a small raster of its own from rounded-box or circle distances, or from
 * a colour computed per pixel, and is then turned into a named sprite. Sliced sprites also carry a
 * border at least as wide as their corner radius, so the corners stay outside the stretched
 * middle.
 */
#include "content/WidgetPainter.h"

#include <algorithm>

#include "content/Raster.h"
#include "content/Sdf.h"

namespace content {

std::unique_ptr<ui::Sprite> WidgetPainter::Button(unsigned rgb, std::string name) {
  const Rgba base = Rgba::Hex(rgb);
  Raster r(96, 48);
  r.FillAll(base.Shade(-0.4f), [](float x, float y) { return Sdf::RoundedBox(x, y, 48, 24, 47.5f, 23.5f, 14); });
  // The face spans y 1.5 to 44.5 on a base spanning 0.5 to 47.5, which leaves a dark lip of 3
  // pixels below but only 1 above.
  r.Paint(0, 0, 96, 48, [](float x, float y) { return Sdf::RoundedBox(x, y, 48, 23, 45.5f, 21.5f, 12); },
          [=](float, float y) { return Rgba::Mix(base.Shade(0.3f), base.Shade(-0.1f), y / 48); });
  return r.ToSprite(std::move(name), ui::SpriteBorder{16, 16, 16, 16});
}

std::unique_ptr<ui::Sprite> WidgetPainter::Panel(std::string name) {
  Raster r(96, 96);
  r.FillAll(Rgba::Hex(0xE8E2D0, 0.85f), [](float x, float y) { return Sdf::RoundedBox(x, y, 48, 48, 47.5f, 47.5f, 18); });
  // Half sizes of 47.5 and 45 leave 2.5 pixels of the light layer showing as the edge, so this
  // fill must come second.
  r.FillAll(Rgba::Hex(0x1C2321, 0.94f), [](float x, float y) { return Sdf::RoundedBox(x, y, 48, 48, 45, 45, 16); });
  return r.ToSprite(std::move(name), ui::SpriteBorder{24, 24, 24, 24});
}

std::unique_ptr<ui::Sprite> WidgetPainter::Bubble(std::string name) {
  Raster r(48, 48);
  r.FillAll(Rgba::Hex(0xFFFFFF), [](float x, float y) { return Sdf::RoundedBox(x, y, 24, 24, 23.5f, 23.5f, 14); });
  return r.ToSprite(std::move(name), ui::SpriteBorder{16, 16, 16, 16});
}

std::unique_ptr<ui::Sprite> WidgetPainter::Bar(std::string name) {
  Raster r(32, 16);
  r.FillAll(Rgba::Hex(0xFFFFFF), [](float x, float y) { return Sdf::RoundedBox(x, y, 16, 8, 15.5f, 7.5f, 7.5f); });
  return r.ToSprite(std::move(name), ui::SpriteBorder{8, 8, 8, 8});
}

std::unique_ptr<ui::Sprite> WidgetPainter::Circle(std::string name) {
  Raster r(64, 64);
  r.FillAll(Rgba::Hex(0xFFFFFF), [](float x, float y) { return Sdf::Circle(x, y, 32, 32, 31.5f); });
  return r.ToSprite(std::move(name));
}

std::unique_ptr<ui::Sprite> WidgetPainter::White(std::string name) {
  Raster r(4, 4, Rgba::Hex(0xFFFFFF));
  return r.ToSprite(std::move(name));
}

std::unique_ptr<ui::Sprite> WidgetPainter::InputFrame(std::string name) {
  Raster r(64, 64);
  r.FillAll(Rgba::Hex(0xFFFFFF), [](float x, float y) { return Sdf::RoundedBox(x, y, 32, 32, 31.5f, 31.5f, 12); });
  r.FillAll(Rgba::Hex(0x111815), [](float x, float y) { return Sdf::RoundedBox(x, y, 32, 32, 29, 29, 10); });
  return r.ToSprite(std::move(name), ui::SpriteBorder{14, 14, 14, 14});
}

std::unique_ptr<ui::Sprite> WidgetPainter::Backdrop(std::string name) {
  const int width = 480, height = 270;
  Raster r(width, height);
  const Rgba centre = Rgba::Hex(0x1A4536), edge = Rgba::Hex(0x050E0B);
  r.Compose([=](float x, float y) {
    float dx = (x - width * 0.5f) / (width * 0.62f), dy = (y - height * 0.42f) / (height * 0.75f);
    // At the left edge, level with the light, dx is about -0.81, so light is 0.35 and its square
    // 0.12. In the bottom corners the sum passes 1; without the clamp, squaring the negative value
    // would brighten them again.
    float light = std::clamp(1.0f - (dx * dx + dy * dy), 0.0f, 1.0f);
    return Rgba::Mix(edge, centre, light * light);
  });
  return r.ToSprite(std::move(name));
}

}  // namespace content
