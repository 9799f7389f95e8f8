#pragma once

#include "content/Raster.h"
#include "content/Rgba.h"

namespace content {

enum class Suit { Spades = 0, Hearts = 1, Clubs = 2, Diamonds = 3 };

// The four suit signs as shapes in a unit box (centre at the origin, y down, about one unit
// tall), their colours, and ready-made masks of them.
class SuitShape {
 public:
  static float Distance(Suit suit, float x, float y);
  static Rgba ColorOf(Suit suit);
  // The sign filling a square of `size` pixels.
  static Mask MakeMask(Suit suit, int size);
};

}  // namespace content
