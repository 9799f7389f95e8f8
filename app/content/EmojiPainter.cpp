/*
 * Turns an emoji number into a picture by wrapping it into range and choosing between a table of
 * faces and a few single drawings. A face is data: its table entry names the eyes, the mouth and
 * two extras, and the face painter layers those over a shaded disc. The helpers share one raster
 * and paint over what is already there, so their call order decides what stays visible. Shapes are
 * distance functions in pixels on a square canvas, with y growing downwards.
 */
#include "content/EmojiPainter.h"

#include <cmath>

#include "content/Raster.h"
#include "content/Sdf.h"
#include "content/SuitShape.h"

namespace content {

namespace {

// At namespace scope, S (96) and C (48) can be used by the lambdas below without being captured.
constexpr float S = EmojiPainter::kSize;
constexpr float C = S / 2;

enum class Eyes { Dots, Happy, Wink, Hearts, Crosses, Shades, Wide, Sleepy };
enum class Mouth { Smile, Grin, Frown, Open, Flat, Tongue, Kiss, Wavy };

struct Face {
  Eyes eyes;
  Mouth mouth;
  bool tear;
  bool blush;
};

// The position in this table is the emoji number: entry 5 is the frown with a tear. Inserting an
// entry shifts the numbers after it, including the drawings that follow the faces.
const Face kFaces[] = {
    {Eyes::Dots, Mouth::Smile, false, false},  {Eyes::Happy, Mouth::Grin, false, true},   {Eyes::Wink, Mouth::Smile, false, false},
    {Eyes::Hearts, Mouth::Smile, false, true}, {Eyes::Shades, Mouth::Smile, false, false}, {Eyes::Dots, Mouth::Frown, true, false},
    {Eyes::Wide, Mouth::Open, false, false},   {Eyes::Crosses, Mouth::Wavy, false, false}, {Eyes::Happy, Mouth::Tongue, false, false},
    {Eyes::Dots, Mouth::Kiss, false, true},    {Eyes::Sleepy, Mouth::Flat, false, false},
};
// Eleven entries, which leaves numbers 11 to 13 of the 14 for the drawings in Paint.
constexpr int kFaceCount = sizeof(kFaces) / sizeof(kFaces[0]);

const Rgba kInk = Rgba::Hex(0x4A2A0A);

// Half a ring, `width` thick to each side of the radius. The ring is intersected with a
// half-plane: cy - y is negative below the centre, so `lower` keeps the bottom half (a smile) and
// otherwise the top half stays (a frown).
float Arc(float x, float y, float cx, float cy, float radius, float width, bool lower) {
  float ring = std::abs(Sdf::Circle(x, y, cx, cy, radius)) - width;
  return Sdf::Intersect(ring, lower ? cy - y : y - cy);
}

// Runs once per eye, with centres at x 33 and 63. A style that differs between the eyes tests
// `side`, which is negative for the left one.
void PaintEyes(Raster& r, Eyes eyes) {
  for (float side : {-1.0f, 1.0f}) {
    float ex = C + side * 15, ey = 38;
    switch (eyes) {
      case Eyes::Dots:
        r.FillAll(kInk, [=](float x, float y) { return Sdf::Ellipse(x, y, ex, ey, 4.5f, 6.5f); });
        break;
      case Eyes::Happy:
        r.FillAll(kInk, [=](float x, float y) { return Arc(x, y, ex, ey + 3, 7, 1.8f, false); });
        break;
      case Eyes::Wink:
        if (side < 0) {
          r.FillAll(kInk, [=](float x, float y) { return Sdf::Ellipse(x, y, ex, ey, 4.5f, 6.5f); });
        } else {
          r.FillAll(kInk, [=](float x, float y) { return Sdf::Segment(x, y, ex - 7, ey, ex + 7, ey, 2); });
        }
        break;
      case Eyes::Hearts:
        // The heart is evaluated in its own unit space, so the point is divided by 16 and the
        // distance multiplied by 16 again. Without the second step the edge would blur over many
        // pixels, as coverage expects distances in pixels.
        r.FillAll(Rgba::Hex(0xE0245E), [=](float x, float y) { return SuitShape::Distance(Suit::Hearts, (x - ex) / 16, (y - ey) / 16) * 16; });
        break;
      case Eyes::Crosses:
        r.FillAll(kInk, [=](float x, float y) {
          return Sdf::Union(Sdf::Segment(x, y, ex - 5, ey - 5, ex + 5, ey + 5, 1.8f), Sdf::Segment(x, y, ex - 5, ey + 5, ex + 5, ey - 5, 1.8f));
        });
        break;
      case Eyes::Shades:
        r.FillAll(Rgba::Hex(0x15151A), [=](float x, float y) { return Sdf::RoundedBox(x, y, ex, ey, 11, 7, 5); });
        // The bridge spans x 42 to 54 and overlaps both lenses, whose inner edges are at 44 and
        // 52.
        r.FillAll(Rgba::Hex(0x15151A), [](float x, float y) { return Sdf::Segment(x, y, C - 6, 36, C + 6, 36, 1.5f); });
        break;
      case Eyes::Wide:
        // The white must come before the ink, or it would hide the pupil.
        r.FillAll(Rgba::Hex(0xFFFFFF), [=](float x, float y) { return Sdf::Circle(x, y, ex, ey, 8); });
        r.FillAll(kInk, [=](float x, float y) { return Sdf::Circle(x, y, ex, ey, 4); });
        break;
      case Eyes::Sleepy:
        r.FillAll(kInk, [=](float x, float y) { return Arc(x, y, ex, ey - 2, 6, 1.6f, true); });
        break;
    }
  }
}

void PaintMouth(Raster& r, Mouth mouth) {
  switch (mouth) {
    case Mouth::Smile:
      r.FillAll(kInk, [](float x, float y) { return Arc(x, y, C, 54, 17, 2.2f, true); });
      break;
    case Mouth::Grin:
      r.FillAll(kInk, [](float x, float y) { return Sdf::Intersect(Sdf::Circle(x, y, C, 54, 19), 56 - y); });
      // The teeth are a band from y 58 to 63 cut from a circle 3 pixels smaller than the mouth, so
      // a dark border stays around them.
      r.FillAll(Rgba::Hex(0xFFFFFF), [](float x, float y) { return Sdf::Intersect(Sdf::Circle(x, y, C, 54, 16), Sdf::Intersect(58 - y, y - 63)); });
      break;
    case Mouth::Frown:
      r.FillAll(kInk, [](float x, float y) { return Arc(x, y, C, 76, 14, 2.2f, false); });
      break;
    case Mouth::Open:
      r.FillAll(kInk, [](float x, float y) { return Sdf::Ellipse(x, y, C, 67, 8, 10); });
      break;
    case Mouth::Flat:
      r.FillAll(kInk, [](float x, float y) { return Sdf::Segment(x, y, C - 12, 68, C + 12, 68, 2.2f); });
      break;
    case Mouth::Tongue:
      r.FillAll(kInk, [](float x, float y) { return Arc(x, y, C, 56, 16, 2.2f, true); });
      // Painted after the smile so that the tongue covers the line, whose lowest point is near y
      // 72.
      r.FillAll(Rgba::Hex(0xE8506B), [](float x, float y) { return Sdf::Ellipse(x, y, C + 4, 74, 7, 8); });
      break;
    case Mouth::Kiss:
      r.FillAll(kInk, [](float x, float y) { return Sdf::Union(Arc(x, y, C, 63, 4, 1.8f, false), Arc(x, y, C, 70, 4, 1.8f, false)); });
      r.FillAll(Rgba::Hex(0xE0245E), [](float x, float y) { return SuitShape::Distance(Suit::Hearts, (x - 72) / 14, (y - 64) / 14) * 14; });
      break;
    case Mouth::Wavy:
      r.FillAll(kInk, [](float x, float y) {
        // Six joined segments zigzag between y 65.5 and 70.5 from x 33 to 63; each one starts at
        // the height where the previous one ended. The large starting value loses to the first
        // real distance.
        float d = 1e9f;
        for (int i = 0; i < 6; ++i) {
          float ax = C - 15 + static_cast<float>(i) * 5, bx = ax + 5;
          float ay = 68 + (i % 2 == 0 ? -2.5f : 2.5f), by = 68 + (i % 2 == 0 ? 2.5f : -2.5f);
          d = std::min(d, Sdf::Segment(x, y, ax, ay, bx, by, 1.8f));
        }
        return d;
      });
      break;
  }
}

// Works from the back: rim, skin, blush, eyes, mouth, tear. The tear comes last so that it lies
// over the features.
void PaintFace(Raster& r, const Face& face) {
  r.FillAll(Rgba::Hex(0xC98A0B), [](float x, float y) { return Sdf::Circle(x, y, C, C, C - 2); });
  r.Paint(0, 0, S, S, [](float x, float y) { return Sdf::Circle(x, y, C, C, C - 4.5f); }, [](float x, float y) {
    // The highlight sits up and left of the centre. The farthest point of the disc is about 61
    // pixels from it, so t * 1.4 reaches roughly 0.89 there and Mix stays between its two colours.
    float t = std::clamp(Sdf::Length(x - C * 0.8f, y - C * 0.7f) / S, 0.0f, 1.0f);
    return Rgba::Mix(Rgba::Hex(0xFFE46B), Rgba::Hex(0xF7B515), t * 1.4f);
  });
  if (face.blush) {
    for (float side : {-1.0f, 1.0f}) r.FillAll(Rgba::Hex(0xF47C7C, 0.55f), [=](float x, float y) { return Sdf::Ellipse(x, y, C + side * 25, 56, 7, 4.5f); });
  }
  PaintEyes(r, face.eyes);
  PaintMouth(r, face.mouth);
  // The drop is a circle with a triangle on top. Passing -y turns the downward triangle over: its
  // base lies at y 51 and its tip at y 44.
  if (face.tear) r.FillAll(Rgba::Hex(0x55ACEE), [](float x, float y) { return Sdf::Union(Sdf::Circle(x, y, C - 17, 53, 4.5f), Sdf::DownTriangle(x, -y, C - 17, -51, 4.2f, -44)); });
}

}  // namespace

std::unique_ptr<ui::Sprite> EmojiPainter::Paint(int number, std::string name) {
  Raster r(kSize, kSize);
  // The second modulo handles negative numbers, for which % gives a negative remainder: -1 becomes
  // 13, and 14 becomes 0.
  int index = ((number % kCount) + kCount) % kCount;
  if (index < kFaceCount) {
    PaintFace(r, kFaces[index]);
  } else if (index == kFaceCount) {
    r.FillAll(Rgba::Hex(0xE0245E), [](float x, float y) { return SuitShape::Distance(Suit::Hearts, (x - C) / 80, (y - C) / 80) * 80; });
  } else if (index == kFaceCount + 1) {
    r.FillAll(Rgba::Hex(0xFFB400), [](float x, float y) {
      float angle = std::atan2(y - C - 3, x - C) + 1.5708f;
      float spikes = std::pow(std::cos(angle * 2.5f) * 0.5f + 0.5f, 2.0f);
      return Sdf::Length(x - C, y - C - 3) - (19 + 24 * spikes);
    });
  } else {
    const Rgba skin = Rgba::Hex(0xFFC83D);
    // The darker box is 2 pixels larger on each side and shows as an outline around the fist. The
    // thumb is painted over that outline, which joins it to the fist.
    r.FillAll(skin.Shade(-0.3f), [](float x, float y) { return Sdf::RoundedBox(x, y, 52, 62, 24, 18, 8); });
    r.FillAll(skin, [](float x, float y) { return Sdf::RoundedBox(x, y, 52, 62, 22, 16, 7); });
    r.FillAll(skin, [](float x, float y) { return Sdf::Segment(x, y, 36, 46, 44, 18, 8); });
    r.FillAll(Rgba::Hex(0x2E86AB), [](float x, float y) { return Sdf::RoundedBox(x, y, 20, 62, 8, 19, 3); });
  }
  return r.ToSprite(std::move(name));
}

}  // namespace content
