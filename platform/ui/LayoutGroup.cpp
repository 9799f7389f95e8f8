/*
 * Provides what layout groups share: the list of children to arrange, the totals for each axis,
 * and the placing of a child by its distance from the parent's top left corner. The horizontal
 * input step rebuilds the child list, so it must run before any step that uses it.
 */
#include "ui/LayoutGroup.h"

#include "engine/GameObject.h"
#include "ui/LayoutSizes.h"

namespace ui {

void LayoutGroup::CalculateLayoutInputHorizontal() {
  rectChildren_.clear();
  engine::GameObject& object = gameObject();
  for (std::size_t i = 0; i < object.childCount(); ++i) {
    engine::GameObject& child = object.child(i);
    if (!child.IsAlive() || !child.activeInHierarchy() || LayoutSizes::IgnoresLayout(child)) continue;
    rectChildren_.push_back(&child.transform());
  }
}

void LayoutGroup::SetLayoutInputForAxis(float min, float preferred, float flexible, Axis axis) {
  int i = static_cast<int>(axis);
  totalMin_[i] = min;
  totalPreferred_[i] = preferred;
  totalFlexible_[i] = flexible;
}

float LayoutGroup::AlignmentOnAxis(Axis axis) const {
  return axis == Axis::Horizontal ? HorizontalFraction(childAlignment_) : VerticalFraction(childAlignment_);
}

float LayoutGroup::StartOffset(Axis axis, float requiredSpaceWithoutPadding) const {
  float required = requiredSpaceWithoutPadding + PaddingAlong(axis);
  float available = Along(transform().size(), axis);
  float surplus = available - required;
  float start = axis == Axis::Horizontal ? padding_.left : padding_.top;
  // With a width of 300, content of 200 and padding of 10 on each side, the surplus is 80; an
  // alignment of 0.5 starts at 10 + 40 = 50. Content that is too large makes the surplus negative.
  return start + surplus * AlignmentOnAxis(axis);
}

void LayoutGroup::SetChildAlongAxis(engine::RectTransform& child, Axis axis, float position) {
  SetChildAlongAxis(child, axis, position, Along(child.sizeDelta(), axis));
}

void LayoutGroup::SetChildAlongAxis(engine::RectTransform& child, Axis axis, float position, float size) {
  // Both anchors sit at the top left, so sizeDelta is the child's actual size.
  child.SetAnchors({0, 1}, {0, 1});
  engine::Vector2 sizeDelta = child.sizeDelta();
  SetAlong(sizeDelta, axis, size);
  child.SetSizeDelta(sizeDelta);
  engine::Vector2 anchored = child.anchoredPosition();
  if (axis == Axis::Horizontal) {
    anchored.x = position + size * child.pivot().x;
  } else {
    // The y axis points up, so distances down are negative: position 10, size 40 and pivot 0.5
    // give -30.
    anchored.y = -position - size * (1 - child.pivot().y);
  }
  child.SetAnchoredPosition(anchored);
}

}  // namespace ui
