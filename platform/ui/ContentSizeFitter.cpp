/*
 * Resizes the object's own rectangle to the minimum or preferred size of its content, one axis at
 * a time.
 */
#include "ui/ContentSizeFitter.h"

#include "ui/Layout.h"
#include "ui/LayoutSizes.h"

namespace ui {

void ContentSizeFitter::SetLayoutHorizontal() { FitAlong(Axis::Horizontal, horizontalFit_); }

void ContentSizeFitter::SetLayoutVertical() { FitAlong(Axis::Vertical, verticalFit_); }

void ContentSizeFitter::FitAlong(Axis axis, FitMode mode) {
  // Returns before any write, so the size already set along this axis stays.
  if (mode == FitMode::Unconstrained) return;
  float size = mode == FitMode::MinSize ? LayoutSizes::Min(gameObject(), axis) : LayoutSizes::Preferred(gameObject(), axis);
  Layout::SetSizeWithCurrentAnchors(transform(), axis, size);
}

}  // namespace ui
