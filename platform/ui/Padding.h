#pragma once

namespace ui {

// Space kept free inside a layout group's rectangle, in canvas units.
struct Padding {
  float left = 0;
  float right = 0;
  float top = 0;
  float bottom = 0;

  float horizontal() const { return left + right; }
  float vertical() const { return top + bottom; }
  friend bool operator==(const Padding&, const Padding&) = default;
};

}  // namespace ui
