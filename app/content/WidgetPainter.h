#pragma once

#include <memory>
#include <string>

#include "ui/Sprite.h"

namespace content {

// Paints the stretchable pieces of the screens: rounded buttons and frames with borders for
// sliced images, bars, a circle and a plain white square.
class WidgetPainter {
 public:
  // A rounded button with a vertical shine, sliced at 16 pixels.
  static std::unique_ptr<ui::Sprite> Button(unsigned rgb, std::string name);
  // A dark translucent panel with a light edge, sliced at 24 pixels.
  static std::unique_ptr<ui::Sprite> Panel(std::string name);
  // A white rounded bubble (tinted by the image colour), sliced at 16 pixels.
  static std::unique_ptr<ui::Sprite> Bubble(std::string name);
  // A white pill for bar backgrounds and fills, sliced at 8 pixels.
  static std::unique_ptr<ui::Sprite> Bar(std::string name);
  static std::unique_ptr<ui::Sprite> Circle(std::string name);
  static std::unique_ptr<ui::Sprite> White(std::string name);
  // An input frame: a white rounded edge (tinted by the field's state) on a dark fill, sliced at
  // 14 pixels.
  static std::unique_ptr<ui::Sprite> InputFrame(std::string name);
  // The screens' background: dark felt lit from the middle; opaque.
  static std::unique_ptr<ui::Sprite> Backdrop(std::string name);
};

}  // namespace content
