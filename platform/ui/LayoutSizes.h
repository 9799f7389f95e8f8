#pragma once

#include "engine/GameObject.h"
#include "ui/Axis.h"

namespace ui {

// Reads the sizes that the layout items of one object report, the way layout groups and size
// fitters combine them: per property, the highest-priority items that have a value (>= 0) win,
// the largest of them counts; with none, 0. The preferred size is never below the minimum.
class LayoutSizes {
 public:
  static float Min(const engine::GameObject& object, Axis axis);
  static float Preferred(const engine::GameObject& object, Axis axis);
  static float Flexible(const engine::GameObject& object, Axis axis);
  // True when a LayoutElement on the object asks layout groups to skip it.
  static bool IgnoresLayout(const engine::GameObject& object);
};

}  // namespace ui
