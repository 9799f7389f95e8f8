/*
 * Adds up what the children need on an axis, then places them from those totals. Both passes read
 * a child through SizesOf, so they must see the same settings and child sizes to agree. The
 * placing pass reads back the totals that the calculating pass stored, so it has to run after it
 * for the same axis. The horizontal calculation comes before everything else, because it also
 * gathers the child list.
 */
#include "ui/LinearLayoutGroup.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "ui/LayoutSizes.h"

namespace ui {

LinearLayoutGroup::ChildSizes LinearLayoutGroup::SizesOf(engine::RectTransform& child, Axis axis) const {
  int i = static_cast<int>(axis);
  ChildSizes sizes{};
  if (!childControl_[i]) {
    sizes.min = Along(child.sizeDelta(), axis);
    sizes.preferred = sizes.min;
    sizes.flexible = 0;
  } else {
    sizes.min = LayoutSizes::Min(child.gameObject(), axis);
    sizes.preferred = LayoutSizes::Preferred(child.gameObject(), axis);
    sizes.flexible = LayoutSizes::Flexible(child.gameObject(), axis);
  }
  // Raised to 1, not increased by 1: children with flexible 0 and 3 become 1 and 3, so the second
  // still gets three times the share.
  if (childForceExpand_[i]) sizes.flexible = std::max(sizes.flexible, 1.0f);
  return sizes;
}

void LinearLayoutGroup::CalculateLayoutInputHorizontal() {
  LayoutGroup::CalculateLayoutInputHorizontal();
  CalculateAlongAxis(Axis::Horizontal);
}

void LinearLayoutGroup::CalculateAlongAxis(Axis axis) {
  float pad = PaddingAlong(axis);
  float totalMin = pad;
  float totalPreferred = pad;
  float totalFlexible = 0;
  const bool across = IsAcross(axis);
  for (engine::RectTransform* child : rectChildren()) {
    ChildSizes sizes = SizesOf(*child, axis);
    // Across the layout direction the children don't add up; the neediest one decides the group's
    // size.
    if (across) {
      totalMin = std::max(sizes.min + pad, totalMin);
      totalPreferred = std::max(sizes.preferred + pad, totalPreferred);
      totalFlexible = std::max(sizes.flexible, totalFlexible);
    } else {
      totalMin += sizes.min + spacing_;
      totalPreferred += sizes.preferred + spacing_;
      totalFlexible += sizes.flexible;
    }
  }
  // The loop adds a spacing after every child, one too many: three children of 50 with spacing 10
  // come to 180, less 10 is 170. An empty group added none and keeps just its padding.
  if (!across && !rectChildren().empty()) {
    totalMin -= spacing_;
    totalPreferred -= spacing_;
  }
  totalPreferred = std::max(totalMin, totalPreferred);
  SetLayoutInputForAxis(totalMin, totalPreferred, totalFlexible, axis);
}

void LinearLayoutGroup::SetChildrenAlongAxis(Axis axis) {
  const int i = static_cast<int>(axis);
  const float size = Along(transform().size(), axis);
  const float alignment = AlignmentOnAxis(axis);
  // Reversed as a copy, so the gathered list keeps its order for later passes.
  std::vector<engine::RectTransform*> children = rectChildren();
  if (reverseArrangement_) std::reverse(children.begin(), children.end());

  if (IsAcross(axis)) {
    const float inner = size - PaddingAlong(axis);
    for (engine::RectTransform* child : children) {
      ChildSizes sizes = SizesOf(*child, axis);
      // With size 200, padding 20 and a child of minimum 50 and preferred 100, the child gets 100,
      // or 180 if it is flexible. The inner max keeps the upper bound from falling below the
      // lower, which std::clamp requires; a child whose minimum exceeds the inner space overflows.
      float required = std::clamp(inner, sizes.min, std::max(sizes.min, sizes.flexible > 0 ? size : sizes.preferred));
      float start = StartOffset(axis, required);
      if (childControl_[i]) {
        SetChildAlongAxis(*child, axis, start, required);
      } else {
        float offsetInCell = (required - Along(child->sizeDelta(), axis)) * alignment;
        SetChildAlongAxis(*child, axis, start + offsetInCell);
      }
    }
    return;
  }

  float position = axis == Axis::Horizontal ? padding().left : padding().top;
  float flexibleMultiplier = 0;
  const float surplus = size - totalPreferred(axis);
  if (surplus > 0) {
    if (totalFlexible(axis) == 0) {
      // The stored total includes the padding while StartOffset expects it without.
      position = StartOffset(axis, totalPreferred(axis) - PaddingAlong(axis));
    } else {
      // A surplus of 60 over flexible values 1 and 2 gives 20 per unit, so the children grow by 20
      // and 40.
      flexibleMultiplier = surplus / totalFlexible(axis);
    }
  }
  float minToPreferred = 0;
  // Equal totals would divide by zero. Otherwise totals of 100 and 200 in a size of 150 give 0.5,
  // and each child ends halfway between its minimum and preferred size.
  if (totalMin(axis) != totalPreferred(axis)) {
    minToPreferred = std::clamp((size - totalMin(axis)) / (totalPreferred(axis) - totalMin(axis)), 0.0f, 1.0f);
  }
  for (engine::RectTransform* child : children) {
    ChildSizes sizes = SizesOf(*child, axis);
    float childSize = sizes.min + (sizes.preferred - sizes.min) * minToPreferred + sizes.flexible * flexibleMultiplier;
    if (childControl_[i]) {
      SetChildAlongAxis(*child, axis, position, childSize);
    } else {
      float offsetInCell = (childSize - Along(child->sizeDelta(), axis)) * alignment;
      SetChildAlongAxis(*child, axis, position + offsetInCell);
    }
    // Advances by the cell, not by the child's own size, so a child that keeps its size doesn't
    // pull the next one closer.
    position += childSize + spacing_;
  }
}

}  // namespace ui
