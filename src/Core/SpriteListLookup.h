#pragma once

#include <vector>

#include "engine/Ref.h"
#include "ui/Sprite.h"

// The lookup rule the avatar and emoji lists share: numbers outside the list mean entry 0,
// and an empty list gives no sprite instead of reading past it.
class SpriteListLookup {
 public:
  static int ValidateIndex(const std::vector<engine::Ref<ui::Sprite>>& sprites, int index) {
    return index >= 0 && static_cast<std::size_t>(index) < sprites.size() ? index : 0;
  }
  static ui::Sprite* GetSafe(const std::vector<engine::Ref<ui::Sprite>>& sprites, int index) {
    if (sprites.empty()) return nullptr;
    return sprites[static_cast<std::size_t>(ValidateIndex(sprites, index))].get();
  }
};
