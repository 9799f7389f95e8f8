#pragma once

#include "ui/LayoutGroup.h"

namespace ui {

// Arranges children one after another along one axis (a row or a column) with spacing; on the
// other axis each child is aligned within the group. With childControl the group also sets the
// children's sizes from their layout sizes; with childForceExpand they share the free space.
// Reverse arrangement places the last child first.
class LinearLayoutGroup : public LayoutGroup {
 public:
  float spacing() const { return spacing_; }
  void SetSpacing(float spacing) { spacing_ = spacing; }
  bool childControlWidth() const { return childControl_[0]; }
  bool childControlHeight() const { return childControl_[1]; }
  void SetChildControl(bool width, bool height) { childControl_[0] = width, childControl_[1] = height; }
  bool childForceExpandWidth() const { return childForceExpand_[0]; }
  bool childForceExpandHeight() const { return childForceExpand_[1]; }
  void SetChildForceExpand(bool width, bool height) { childForceExpand_[0] = width, childForceExpand_[1] = height; }
  bool reverseArrangement() const { return reverseArrangement_; }
  void SetReverseArrangement(bool reverse) { reverseArrangement_ = reverse; }

  void CalculateLayoutInputHorizontal() override;
  void CalculateLayoutInputVertical() override { CalculateAlongAxis(Axis::Vertical); }
  void SetLayoutHorizontal() override { SetChildrenAlongAxis(Axis::Horizontal); }
  void SetLayoutVertical() override { SetChildrenAlongAxis(Axis::Vertical); }

 protected:
  explicit LinearLayoutGroup(bool isVertical) : isVertical_(isVertical) {}

 private:
  void CalculateAlongAxis(Axis axis);
  void SetChildrenAlongAxis(Axis axis);

  struct ChildSizes {
    float min, preferred, flexible;
  };
  ChildSizes SizesOf(engine::RectTransform& child, Axis axis) const;
  bool IsAcross(Axis axis) const { return isVertical_ != (axis == Axis::Vertical); }

  bool isVertical_;
  float spacing_ = 0;
  bool childControl_[2] = {false, false};
  bool childForceExpand_[2] = {false, false};
  bool reverseArrangement_ = false;
};

}  // namespace ui
