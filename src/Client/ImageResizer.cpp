/*
 * Computes the size from the sprite and the canvas alone, so repeated runs give the same result.
 */
#include "Client/ImageResizer.h"

#include <algorithm>

void ImageResizer::UpdateSize() {
  ui::Image* target = image.get();
  engine::GameObject* canvas = canvasRect.get();
  if (target == nullptr || canvas == nullptr) return;
  engine::Rect sprite = target->spriteRect();
  if (sprite.width <= 0 || sprite.height <= 0) return;
  engine::Vector2 cover = canvas->transform().sizeDelta();
  // The larger ratio covers both sides: a 100 by 50 sprite on 1920 by 1080 scales by 21.6 to 2160
  // by 1080.
  float scale = std::max(cover.x / sprite.width, cover.y / sprite.height);
  target->transform().SetSizeDelta({sprite.width * scale + padding.x, sprite.height * scale + padding.y});
}
