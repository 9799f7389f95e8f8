#pragma once

#include <vector>

#include "engine/Component.h"
#include "engine/RectTransform.h"
#include "ui/Axis.h"
#include "ui/LayoutController.h"
#include "ui/LayoutItem.h"
#include "ui/Padding.h"
#include "ui/TextAnchor.h"

namespace ui {

// Base of the layout groups: arranges the active children of its object (those not marked
// to ignore layout) inside its rectangle less the padding, and reports the size they need.
// Arranged children get top-left anchors.
class LayoutGroup : public engine::Component, public LayoutItem, public LayoutController {
 public:
  Padding padding() const { return padding_; }
  void SetPadding(Padding padding) { padding_ = padding; }
  TextAnchor childAlignment() const { return childAlignment_; }
  void SetChildAlignment(TextAnchor alignment) { childAlignment_ = alignment; }

  void CalculateLayoutInputHorizontal() override;

  float minWidth() const override { return totalMin_[0]; }
  float preferredWidth() const override { return totalPreferred_[0]; }
  float flexibleWidth() const override { return totalFlexible_[0]; }
  float minHeight() const override { return totalMin_[1]; }
  float preferredHeight() const override { return totalPreferred_[1]; }
  float flexibleHeight() const override { return totalFlexible_[1]; }

 protected:
  // The children the group arranges, gathered by CalculateLayoutInputHorizontal.
  const std::vector<engine::RectTransform*>& rectChildren() const { return rectChildren_; }
  void SetLayoutInputForAxis(float totalMin, float totalPreferred, float totalFlexible, Axis axis);
  float totalMin(Axis axis) const { return totalMin_[static_cast<int>(axis)]; }
  float totalPreferred(Axis axis) const { return totalPreferred_[static_cast<int>(axis)]; }
  float totalFlexible(Axis axis) const { return totalFlexible_[static_cast<int>(axis)]; }

  float PaddingAlong(Axis axis) const { return axis == Axis::Horizontal ? padding_.horizontal() : padding_.vertical(); }
  // 0, 0.5 or 1: the share of free space put before the children on that axis.
  float AlignmentOnAxis(Axis axis) const;
  // Where content of this size (padding excluded) starts, given the child alignment.
  float StartOffset(Axis axis, float requiredSpaceWithoutPadding) const;
  // Places a child at `position` from the top-left corner; with a size, also sizes it.
  static void SetChildAlongAxis(engine::RectTransform& child, Axis axis, float position);
  static void SetChildAlongAxis(engine::RectTransform& child, Axis axis, float position, float size);

 private:
  Padding padding_;
  TextAnchor childAlignment_ = TextAnchor::UpperLeft;
  std::vector<engine::RectTransform*> rectChildren_;
  float totalMin_[2] = {0, 0};
  float totalPreferred_[2] = {0, 0};
  float totalFlexible_[2] = {0, 0};
};

}  // namespace ui
