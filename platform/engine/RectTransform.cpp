/*
 * Derives sizes and positions on demand from the anchors, pivot, offset and scale, caching
 * nothing. Each query walks up the parent chain, so a change to an ancestor shows in the next
 * result. The setters work backwards: they adjust sizeDelta or the anchored position until the
 * matching getter yields the requested value.
 */
#include "engine/RectTransform.h"

#include <algorithm>

#include "engine/GameObject.h"

namespace engine {

const RectTransform* RectTransform::parentTransform() const {
  GameObject* parent = owner_.parent();
  return parent != nullptr ? &parent->transform() : nullptr;
}

Rect RectTransform::parentRect() const {
  const RectTransform* parent = parentTransform();
  return parent != nullptr ? parent->rect() : Rect{};
}

Vector2 RectTransform::size() const {
  Rect parent = parentRect();
  // Anchors 0 and 1 in a parent 800 wide span 800, so a sizeDelta of -20 gives 780; equal anchors
  // span 0 and leave sizeDelta as the size.
  Vector2 span = Vector2::Scale(anchorMax_ - anchorMin_, parent.size());
  return span + sizeDelta_;
}

void RectTransform::SetSize(Vector2 size) {
  Rect parent = parentRect();
  Vector2 span = Vector2::Scale(anchorMax_ - anchorMin_, parent.size());
  sizeDelta_ = size - span;
}

Rect RectTransform::rect() const {
  Vector2 s = size();
  // With pivot 0.5 and width 100, x runs from -50 to 50.
  return Rect{-pivot_.x * s.x, -pivot_.y * s.y, s.x, s.y};
}

Vector2 RectTransform::localPosition() const {
  Rect parent = parentRect();
  Vector2 anchorLow = parent.min() + Vector2::Scale(anchorMin_, parent.size());
  Vector2 anchorHigh = parent.min() + Vector2::Scale(anchorMax_, parent.size());
  // The pivot also picks the point between the anchors. In a parent running from -400 to 400,
  // anchors 0.25 and 0.75 lie at -200 and 200, so pivot 0 refers to -200 and pivot 0.5 to 0.
  Vector2 reference = anchorLow + Vector2::Scale(anchorHigh - anchorLow, pivot_);
  return reference + anchoredPosition_;
}

void RectTransform::SetLocalPosition(Vector2 position) {
  // The local position moves one for one with the anchored position, so adding the difference is
  // enough.
  anchoredPosition_ = anchoredPosition_ + (position - localPosition());
}

Vector2 RectTransform::lossyScale() const {
  Vector2 own{localScale_.x, localScale_.y};
  const RectTransform* parent = parentTransform();
  return parent != nullptr ? Vector2::Scale(parent->lossyScale(), own) : own;
}

Vector2 RectTransform::position() const {
  const RectTransform* parent = parentTransform();
  if (parent == nullptr) return localPosition();
  return parent->position() + Vector2::Scale(parent->lossyScale(), localPosition());
}

void RectTransform::SetPosition(Vector2 worldPosition) {
  const RectTransform* parent = parentTransform();
  if (parent == nullptr) {
    SetLocalPosition(worldPosition);
    return;
  }
  Vector2 scale = parent->lossyScale();
  Vector2 offset = worldPosition - parent->position();
  // An axis with zero parent scale cannot be inverted; its local coordinate becomes 0 instead of
  // dividing by zero.
  Vector2 local{scale.x != 0 ? offset.x / scale.x : 0, scale.y != 0 ? offset.y / scale.y : 0};
  SetLocalPosition(local);
}

Rect RectTransform::worldRect() const {
  Rect own = rect();
  Vector2 scale = lossyScale();
  Vector2 origin = position();
  Vector2 low = origin + Vector2::Scale(own.min(), scale);
  Vector2 high = origin + Vector2::Scale(own.max(), scale);
  // A negative scale swaps the corners, so the lower one is picked again and the size stays
  // non-negative.
  return Rect{std::min(low.x, high.x), std::min(low.y, high.y), std::abs(high.x - low.x), std::abs(high.y - low.y)};
}

}  // namespace engine
