#pragma once

#include <vector>

#include "engine/Math.h"
#include "ui/ColorModifier.h"

namespace uikit {

// Colours an image with a gradient along one axis. The offset slides the gradient: the point
// at fraction f of the rectangle takes the gradient's colour at f + offset (kept within the
// gradient's ends), so an offset of 1 - fill makes a bar filled to `fill` end in the last colour.
class GradientModifier : public ui::ColorModifier {
 public:
  struct Stop {
    float position;  // 0..1 along the gradient
    engine::Color color;
  };

  GradientModifier();

  const std::vector<Stop>& stops() const { return stops_; }
  // Stops in any order; they are sorted. An empty list means plain white.
  void SetStops(std::vector<Stop> stops);
  float offset() const { return offset_; }
  void SetOffset(float offset) { offset_ = offset; }
  void SetAxis(ui::Axis axis) { axis_ = axis; }

  // The gradient's colour at a position (clamped to [0, 1]).
  engine::Color Evaluate(float position) const;

  engine::Color FactorAt(float along) const override { return Evaluate(along + offset_); }
  ui::Axis axis() const override { return axis_; }

 private:
  std::vector<Stop> stops_;
  float offset_ = 0;
  ui::Axis axis_ = ui::Axis::Horizontal;
};

}  // namespace uikit
