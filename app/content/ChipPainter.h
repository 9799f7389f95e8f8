#pragma once

#include <memory>
#include <string>

#include "ui/Sprite.h"

namespace content {

// Paints the betting chip: a coloured disc with white edge marks and a plain centre where the
// chip's number is written by a label.
class ChipPainter {
 public:
  static constexpr int kSize = 96;
  static std::unique_ptr<ui::Sprite> Paint(std::string name);
};

}  // namespace content
