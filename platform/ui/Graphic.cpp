/*
 * Scales each colour channel by the matching tint channel, alpha included.
 */
#include "ui/Graphic.h"

namespace ui {

engine::Color Graphic::drawnColor() const {
  return engine::Color{color_.r * tint_.r, color_.g * tint_.g, color_.b * tint_.b, color_.a * tint_.a};
}

}  // namespace ui
