/*
 * Picks a vector component by axis at run time, so one piece of layout code can serve both
 * directions.
 */
#pragma once

#include "engine/Math.h"

namespace ui {

enum class Axis { Horizontal = 0, Vertical = 1 };

inline float Along(engine::Vector2 v, Axis axis) { return axis == Axis::Horizontal ? v.x : v.y; }
inline void SetAlong(engine::Vector2& v, Axis axis, float value) { (axis == Axis::Horizontal ? v.x : v.y) = value; }

}  // namespace ui
