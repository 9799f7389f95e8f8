/*
 * Answers each query by walking the object's components afresh, with nothing cached. The size
 * queries hand a shared helper a small reader that picks the width or height getters, and the
 * helper applies the priority rule. Dead and disabled components are passed over, also when
 * looking for an element that opts out of layout.
 */
#include "ui/LayoutSizes.h"

#include <algorithm>
#include <functional>

#include "ui/LayoutElement.h"
#include "ui/LayoutItem.h"

namespace ui {

namespace {

float Property(const engine::GameObject& object, const std::function<float(const LayoutItem&)>& read) {
  float best = 0;
  int bestPriority = -2147483647;
  for (const auto& component : object.components()) {
    if (!component->IsAlive() || !component->enabled()) continue;
    const auto* item = dynamic_cast<const LayoutItem*>(component.get());
    if (item == nullptr) continue;
    float value = read(*item);
    // Skipped before the priority is compared, so a high-priority item without an opinion hides
    // nobody: -1 at priority 5 and 40 at priority 0 give 40.
    if (value < 0) continue;
    int priority = item->layoutPriority();
    if (priority > bestPriority) {
      bestPriority = priority;
      best = value;
    } else if (priority == bestPriority) {
      best = std::max(best, value);
    }
  }
  return best;
}

}  // namespace

float LayoutSizes::Min(const engine::GameObject& object, Axis axis) {
  return axis == Axis::Horizontal ? Property(object, [](const LayoutItem& i) { return i.minWidth(); })
                                  : Property(object, [](const LayoutItem& i) { return i.minHeight(); });
}

float LayoutSizes::Preferred(const engine::GameObject& object, Axis axis) {
  // Folding in each item's own minimum lets an item with minimum 50 and preferred -1 count as 50
  // instead of being skipped.
  float preferred = axis == Axis::Horizontal ? Property(object, [](const LayoutItem& i) { return std::max(i.minWidth(), i.preferredWidth()); })
                                             : Property(object, [](const LayoutItem& i) { return std::max(i.minHeight(), i.preferredHeight()); });
  // The minimum can come from another item: preferred 30 at priority 1 beside a minimum of 80 at
  // priority 0 gives 80.
  return std::max(preferred, Min(object, axis));
}

float LayoutSizes::Flexible(const engine::GameObject& object, Axis axis) {
  return axis == Axis::Horizontal ? Property(object, [](const LayoutItem& i) { return i.flexibleWidth(); })
                                  : Property(object, [](const LayoutItem& i) { return i.flexibleHeight(); });
}

bool LayoutSizes::IgnoresLayout(const engine::GameObject& object) {
  for (const auto& component : object.components()) {
    if (!component->IsAlive() || !component->enabled()) continue;
    if (const auto* element = dynamic_cast<const LayoutElement*>(component.get()); element != nullptr && element->ignoreLayout()) return true;
  }
  return false;
}

}  // namespace ui
