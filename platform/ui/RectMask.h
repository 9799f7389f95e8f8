#pragma once

#include "engine/Component.h"

namespace ui {

// Clips what its object's descendants draw, and where they can be pressed, to its rectangle.
class RectMask : public engine::Component {};

}  // namespace ui
