/*
 * Derives the image's pixel rectangle and preferred sizes from its sprite, asking for the sprite
 * on each call because it may have been unloaded.
 */
#include "ui/Image.h"

#include <algorithm>
#include <cmath>

namespace ui {

engine::Rect Image::spriteRect() const {
  const Sprite* current = sprite();
  return current != nullptr ? current->rect() : engine::Rect{};
}

void Image::SetFillAmount(float amount) {
  // std::clamp would let a NaN through, since both its comparisons are false.
  if (std::isnan(amount)) return;
  fillAmount_ = std::clamp(amount, 0.0f, 1.0f);
}

float Image::preferredWidth() const {
  const Sprite* current = sprite();
  return current != nullptr ? static_cast<float>(current->width()) : -1;
}

float Image::preferredHeight() const {
  const Sprite* current = sprite();
  return current != nullptr ? static_cast<float>(current->height()) : -1;
}

}  // namespace ui
