#pragma once

#include "engine/Component.h"
#include "engine/Math.h"
#include "ui/Axis.h"

namespace ui {

// A component beside an image that varies the image's colour across its rectangle (for
// example a gradient). The renderer multiplies the drawn colour by the factor, sampled along
// the modifier's axis.
class ColorModifier : public engine::Component {
 public:
  // The factor at a point of the rectangle: 0 at the left (bottom) edge, 1 at the right (top).
  virtual engine::Color FactorAt(float along) const = 0;
  virtual Axis axis() const = 0;
};

}  // namespace ui
