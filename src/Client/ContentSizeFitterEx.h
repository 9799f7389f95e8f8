#pragma once

#include "engine/Math.h"
#include "ui/ContentSizeFitter.h"

// A content-size fitter with bounds: the width is at least sizeMin.x and at most 0.9 of the
// parent's width (the parent's cap wins); the height stays within [sizeMin.y, sizeMax.y].
// Without a parent, or with a parent of no width, the width is not capped.
class ContentSizeFitterEx : public ui::ContentSizeFitter {
 public:
  engine::Vector2 sizeMin{0, 0};
  engine::Vector2 sizeMax{1920, 1080};

  void SetLayoutHorizontal() override;
  void SetLayoutVertical() override;
};
