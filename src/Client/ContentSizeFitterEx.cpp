/*
 * Lets the base fitter size the rectangle to its content, then reads that size back and corrects
 * it. The base call must come first on both axes, or the bounds would be applied to an old size.
 */
#include "Client/ContentSizeFitterEx.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "ui/Layout.h"

void ContentSizeFitterEx::SetLayoutHorizontal() {
  ui::ContentSizeFitter::SetLayoutHorizontal();
  engine::RectTransform& rect = transform();
  float width = rect.sizeDelta().x;
  float wanted = width;
  if (width < sizeMin.x) {
    wanted = sizeMin.x;
  } else if (engine::GameObject* parent = gameObject().parent(); parent != nullptr && parent->transform().sizeDelta().x > 0) {
    // Content 1000 wide in a parent of 800 is cut to 720.
    wanted = std::min(width, 0.9f * parent->transform().sizeDelta().x);
  }
  ui::Layout::SetSizeWithCurrentAnchors(rect, ui::Axis::Horizontal, wanted);
}

void ContentSizeFitterEx::SetLayoutVertical() {
  ui::ContentSizeFitter::SetLayoutVertical();
  engine::RectTransform& rect = transform();
  float height = rect.sizeDelta().y;
  // With the default bounds a height of 1200 becomes 1080, and one of 500 stays.
  float wanted = height < sizeMin.y ? sizeMin.y : height > sizeMax.y ? sizeMax.y : height;
  ui::Layout::SetSizeWithCurrentAnchors(rect, ui::Axis::Vertical, wanted);
}
