#pragma once

#include <memory>
#include <string>

#include "ui/Sprite.h"

namespace content {

// Paints the chat emoji: faces with different moods, then a heart, a star and a thumb up.
class EmojiPainter {
 public:
  static constexpr int kSize = 96;
  static constexpr int kCount = 14;

  static std::unique_ptr<ui::Sprite> Paint(int number, std::string name);
};

}  // namespace content
