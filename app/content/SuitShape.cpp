/*
 * Each suit sign is built as a signed distance, by joining circles, a triangle, a rhombus and a
 * rounded box with unions. The spade reuses the heart, and spade and club share one foot. Masks
 * come from the same distances, sampled once the pixel position has been moved into the unit box.
 */
#include "content/SuitShape.h"

#include "content/Sdf.h"

namespace content {

namespace {

float Heart(float x, float y) {
  float lobes = Sdf::Union(Sdf::Circle(x, y, -0.235f, -0.17f, 0.255f), Sdf::Circle(x, y, 0.235f, -0.17f, 0.255f));
  return Sdf::Union(lobes, Sdf::DownTriangle(x, y, 0, -0.1f, 0.47f, 0.47f));
}

// Passing -y turns the down-pointing triangle over, so the foot widens towards the bottom.
float Stem(float x, float y) {
  // A small flared foot under spades and clubs.
  float foot = Sdf::DownTriangle(x, -y, 0, -0.48f, 0.2f, -0.12f);
  return Sdf::Union(foot, Sdf::RoundedBox(x, y, 0, 0.3f, 0.05f, 0.16f, 0.02f));
}

}  // namespace

float SuitShape::Distance(Suit suit, float x, float y) {
  switch (suit) {
    case Suit::Hearts:
      return Heart(x, y + 0.02f);
    case Suit::Diamonds:
      return Sdf::Rhombus(x, y, 0, 0, 0.37f, 0.5f);
    case Suit::Spades:
      return Sdf::Union(Heart(x, -(y - 0.06f) - 0.06f) , Stem(x, y));
    case Suit::Clubs: {
      float leaves = Sdf::Union(Sdf::Circle(x, y, 0, -0.25f, 0.215f),
                                Sdf::Union(Sdf::Circle(x, y, -0.245f, 0.07f, 0.215f), Sdf::Circle(x, y, 0.245f, 0.07f, 0.215f)));
      leaves = Sdf::Union(leaves, Sdf::Circle(x, y, 0, -0.02f, 0.14f));
      return Sdf::Union(leaves, Stem(x, y));
    }
  }
  return 1;
}

Rgba SuitShape::ColorOf(Suit suit) {
  return suit == Suit::Hearts || suit == Suit::Diamonds ? Rgba::Hex(0xC8102E) : Rgba::Hex(0x1A1A1F);
}

Mask SuitShape::MakeMask(Suit suit, int size) {
  const float s = static_cast<float>(size);
  // With size 64, pixel position 32 becomes 0, the centre, and a distance of 0.01 becomes 0.64
  // pixels.
  return Raster::MakeMask(size, size, [suit, s](float x, float y) {
    // Distances are scaled back to pixels for a one-pixel edge.
    return Distance(suit, x / s - 0.5f, y / s - 0.5f) * s;
  });
}

}  // namespace content
