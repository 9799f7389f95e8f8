#pragma once

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/Ref.h"
#include "ui/Image.h"
#include "ui/RectSizeListener.h"

// Sizes an image to cover a canvas rectangle, keeping the sprite's aspect ratio, plus padding;
// it runs whenever its own rectangle changes size. Without an image, a canvas rectangle or a
// sprite with a size it does nothing.
class ImageResizer : public engine::Component, public ui::RectSizeListener {
 public:
  engine::Ref<ui::Image> image;
  engine::Ref<engine::GameObject> canvasRect;
  engine::Vector2 padding{};

  void UpdateSize();
  void OnRectSizeChanged() override { UpdateSize(); }
};
