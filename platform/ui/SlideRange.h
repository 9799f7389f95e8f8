#pragma once

#include "engine/Math.h"
#include "engine/RectTransform.h"
#include "ui/SlideDirection.h"

namespace ui {

// The geometry that sliders and scrollbars share: where the fill and the handle go for a
// fraction, and which fraction a pointer position means.
class SlideRange {
 public:
  // The fill covers the part from the start up to the fraction.
  static void PlaceFill(engine::RectTransform& fill, SlideDirection direction, float fraction);
  // The handle covers `handleSize` (a share of the track, 0 for a point) at the fraction.
  static void PlaceHandle(engine::RectTransform& handle, SlideDirection direction, float fraction, float handleSize);
  // The fraction of the track `area` at `position`, a handle of `handleSize` taken into account.
  static float PointerFraction(const engine::Rect& area, SlideDirection direction, engine::Vector2 position, float handleSize);
};

}  // namespace ui
