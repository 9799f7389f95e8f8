#pragma once

#include "engine/Math.h"

namespace ui {

// One pointer (mouse or finger) event, in canvas units of the canvas it landed on.
struct PointerEvent {
  engine::Vector2 position;       // where the pointer is now
  engine::Vector2 pressPosition;  // where it went down
  engine::Vector2 delta;          // movement since the previous event
  engine::Vector2 scrollDelta;    // wheel notches (y up: away from the user)
  int pointerId = 0;
};

}  // namespace ui
