#pragma once

#include "engine/Component.h"
#include "engine/Math.h"

namespace ui {

// A component that draws something inside its object's rectangle: an image or a text label.
// Its colour is the one set by scenes and code; the tint is a second factor that interactive
// widgets set (disabled and pressed looks), so that neither overwrites the other.
class Graphic : public engine::Component {
 public:
  engine::Color color() const { return color_; }
  void SetColor(engine::Color color) { color_ = color; }

  engine::Color tint() const { return tint_; }
  void SetTint(engine::Color tint) { tint_ = tint; }
  // Colour times tint: what the renderer draws.
  engine::Color drawnColor() const;

  // Whether pointer presses that land on this graphic reach the widgets under it.
  bool raycastTarget() const { return raycastTarget_; }
  void SetRaycastTarget(bool target) { raycastTarget_ = target; }

 protected:
  explicit Graphic(bool raycastTarget) : raycastTarget_(raycastTarget) {}

 private:
  engine::Color color_ = engine::Color::White();
  engine::Color tint_ = engine::Color::White();
  bool raycastTarget_;
};

}  // namespace ui
