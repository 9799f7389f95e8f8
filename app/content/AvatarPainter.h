#pragma once

#include <memory>
#include <string>

#include "ui/Sprite.h"

namespace content {

// Paints the round player portraits users pick from: each number gives its own background,
// skin, hair and clothes.
class AvatarPainter {
 public:
  static constexpr int kSize = 128;
  static constexpr int kCount = 10;

  static std::unique_ptr<ui::Sprite> Paint(int number, std::string name);
};

}  // namespace content
