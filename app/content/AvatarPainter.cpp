/*
 * Draws a portrait in layers on a square raster, each layer covering the ones before it:
 * background disc, long hair, shirt, neck, face, beard, hair or cap, eyes, glasses and smile.
 * Shapes are signed distance functions, negative inside, combined by intersection and subtraction.
 * A row of kLooks supplies the colours and the optional parts, and y grows downwards.
 */
#include "content/AvatarPainter.h"

#include "content/Raster.h"
#include "content/Sdf.h"

namespace content {

namespace {

constexpr float S = AvatarPainter::kSize;

struct Look {
  unsigned background, skin, hair, shirt;
  int hairStyle;  // 0 short, 1 long, 2 bald, 3 cap, 4 curly
  bool beard;
  bool glasses;
};

// The array has kCount entries, and a number selects its row by position, so reordering rows
// changes the portrait belonging to an existing number.
const Look kLooks[AvatarPainter::kCount] = {
    {0x2E86AB, 0xF2C9A0, 0x3B2314, 0x1B3A57, 0, false, false}, {0xA23B72, 0xE8B48A, 0x1A1A1A, 0xF18F01, 1, false, false},
    {0x3C8D2F, 0xC68B59, 0x2A1B0E, 0x23395B, 2, true, false},  {0xF18F01, 0xF5D3B3, 0xD9A441, 0x6A4C93, 1, false, true},
    {0x6A4C93, 0x8D5B3A, 0x111111, 0xC73E1D, 3, false, false}, {0xC73E1D, 0xF0C8A8, 0x7B4B2A, 0x2E86AB, 4, false, false},
    {0x1B998B, 0xE0AC7E, 0x4A4A4A, 0x3D3B30, 0, true, true},   {0x5C6B73, 0xF7D9C4, 0xB5651D, 0x9BC53D, 1, false, false},
    {0x9BC53D, 0xA86B48, 0x0D0D0D, 0x5C2A9D, 4, true, false},  {0xE55934, 0xF1C27D, 0x5B3A1E, 0x1D3557, 3, false, true},
};

}  // namespace

std::unique_ptr<ui::Sprite> AvatarPainter::Paint(int number, std::string name) {
  // The double remainder keeps the index in range for negative numbers too: 12 gives 2, and -1
  // gives (-1 + 10) % 10 = 9.
  const Look& look = kLooks[((number % kCount) + kCount) % kCount];
  Raster picture(kSize, kSize);
  const Rgba background = Rgba::Hex(look.background), skin = Rgba::Hex(look.skin), hair = Rgba::Hex(look.hair), shirt = Rgba::Hex(look.shirt);
  const float c = S / 2;
  // The disc has radius 63 in a 128 pixel square, leaving one pixel at the border for a smooth
  // edge.
  auto inside = [c](float x, float y) { return Sdf::Circle(x, y, c, c, c - 1); };

  picture.Paint(0, 0, S, S, inside, [&](float, float y) { return Rgba::Mix(background.Shade(0.25f), background.Shade(-0.2f), y / S); });
  // Cuts a shape to the disc. The shirt needs it: its ellipse is centred on the bottom edge and
  // would fill the corners outside the portrait.
  auto clipped = [&](auto shape) { return [=](float x, float y) { return Sdf::Intersect(shape(x, y), inside(x, y)); }; };

  // Long hair goes behind the face, so it is painted before the skin; its fringe follows in the
  // switch, shared with short hair.
  if (look.hairStyle == 1) picture.FillAll(hair, clipped([c](float x, float y) { return Sdf::RoundedBox(x, y, c, 62, 30, 34, 22); }));
  picture.FillAll(shirt, clipped([c](float x, float y) { return Sdf::Ellipse(x, y, c, 128, 44, 34); }));
  picture.FillAll(skin.Shade(-0.12f), clipped([c](float x, float y) { return Sdf::RoundedBox(x, y, c, 90, 9, 12, 4); }));
  picture.FillAll(skin, [c](float x, float y) { return Sdf::Ellipse(x, y, c, 56, 24, 28); });
  if (look.beard) {
    // The box removes the ellipse down to y = 66, leaving hair from there to the chin at 86.
    picture.FillAll(hair, [c](float x, float y) { return Sdf::Subtract(Sdf::Ellipse(x, y, c, 64, 25, 22), Sdf::RoundedBox(x, y, c, 50, 30, 16, 6)); });
  }
  switch (look.hairStyle) {
    case 0:
    case 1:
      picture.FillAll(hair, [c](float x, float y) { return Sdf::Subtract(Sdf::Ellipse(x, y, c, 44, 26, 20), Sdf::Ellipse(x, y, c + 6, 58, 24, 14)); });
      break;
    case 3:
      picture.FillAll(shirt.Shade(-0.3f), [c](float x, float y) { return Sdf::Subtract(Sdf::Ellipse(x, y, c, 38, 27, 17), Sdf::RoundedBox(x, y, c, 52, 40, 8, 2)); });
      picture.FillAll(shirt.Shade(-0.3f), [c](float x, float y) { return Sdf::RoundedBox(x, y, c + 14, 42, 24, 3, 3); });
      break;
    case 4:
      // Seven overlapping circles from x = 42 to about 86, alternately 3 pixels lower, make an
      // uneven outline.
      for (int i = 0; i < 7; ++i) {
        float px = c - 22 + static_cast<float>(i) * 7.3f;
        float py = 34 + (i % 2 == 0 ? 0 : 3);
        picture.FillAll(hair, [px, py](float x, float y) { return Sdf::Circle(x, y, px, py, 8); });
      }
      break;
    default:
      break;
  }
  const Rgba eye = Rgba::Hex(0x1E1E24);
  for (float side : {-1.0f, 1.0f}) picture.FillAll(eye, [c, side](float x, float y) { return Sdf::Circle(x, y, c + side * 9, 55, 3); });
  if (look.glasses) {
    for (float side : {-1.0f, 1.0f}) {
      // The absolute distance turns the disc's edge into a ring: radius 7 with 1.1 to each side
      // covers 5.9 to 8.1.
      picture.FillAll(eye, [c, side](float x, float y) { return std::abs(Sdf::Circle(x, y, c + side * 9, 55, 7)) - 1.1f; });
    }
    picture.FillAll(eye, [c](float x, float y) { return Sdf::Segment(x, y, c - 2, 55, c + 2, 55, 1); });
  }
  // Smile: the lower part of a ring.
  picture.FillAll(skin.Shade(-0.45f), [c](float x, float y) {
    // 66 - y is negative below y = 66, so only the ring's lower arc remains.
    return Sdf::Intersect(std::abs(Sdf::Circle(x, y, c, 62, 9)) - 1.4f, 66 - y);
  });
  return picture.ToSprite(std::move(name));
}

}  // namespace content
