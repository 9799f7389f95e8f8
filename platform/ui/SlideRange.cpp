/*
 * Converts between a fraction and a place on a track, for all four directions. Placement works
 * purely through anchors, so fills and handles follow when their parent is resized, and
 * PointerFraction reverses PlaceHandle for the same handle size.
 */
#include "ui/SlideRange.h"

#include <algorithm>

namespace ui {

namespace {

// Sets the anchors along the direction's axis to [low, high] (as fractions in the direction of
// growth) and spans the other axis.
void SetSpan(engine::RectTransform& rect, SlideDirection direction, float low, float high) {
  // Mirroring swaps the ends: [0, 0.25] becomes [0.75, 1].
  if (IsReversed(direction)) {
    float flippedLow = 1 - high;
    high = 1 - low;
    low = flippedLow;
  }
  if (IsVertical(direction)) {
    rect.SetAnchors({0, low}, {1, high});
  } else {
    rect.SetAnchors({low, 0}, {high, 1});
  }
}

}  // namespace

void SlideRange::PlaceFill(engine::RectTransform& fill, SlideDirection direction, float fraction) { SetSpan(fill, direction, 0, fraction); }

void SlideRange::PlaceHandle(engine::RectTransform& handle, SlideDirection direction, float fraction, float handleSize) {
  // The handle stays inside the track: fraction 0.5 with size 0.2 spans 0.4 to 0.6.
  float start = fraction * (1 - handleSize);
  SetSpan(handle, direction, start, start + handleSize);
}

float SlideRange::PointerFraction(const engine::Rect& area, SlideDirection direction, engine::Vector2 position, float handleSize) {
  const bool vertical = IsVertical(direction);
  float length = vertical ? area.height : area.width;
  float along = vertical ? position.y - area.y : position.x - area.x;
  float handle = length * handleSize;
  float travel = length - handle;
  // A handle as long as the track can't move, and dividing by its travel would fail.
  if (travel <= 0) return 0;
  // The pointer marks the handle's middle: on a track of 100 with size 0.2, a pointer at 50 gives
  // (50 - 10) / 80 = 0.5.
  float fraction = std::clamp((along - handle / 2) / travel, 0.0f, 1.0f);
  return IsReversed(direction) ? 1 - fraction : fraction;
}

}  // namespace ui
