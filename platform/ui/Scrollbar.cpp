/*
 * Keeps the value and handle size within [0, 1] and places the handle again after each change.
 * Presses and drags become a fraction of the track and go through SetValue, so listeners hear of
 * them just as they do of calls from code.
 */
#include "ui/Scrollbar.h"

#include <algorithm>
#include <cmath>

#include "ui/SlideRange.h"

namespace ui {

void Scrollbar::Awake() {
  Selectable::Awake();
  UpdateVisuals();
}

void Scrollbar::Set(float value, bool notify) {
  if (std::isnan(value)) return;
  float clamped = std::clamp(value, 0.0f, 1.0f);
  // Compared after clamping: setting 1.5 on a bar already at 1 raises nothing. The handle is moved
  // before the event, so listeners see it in place.
  bool changed = clamped != value_;
  value_ = clamped;
  UpdateVisuals();
  if (changed && notify) onValueChanged.Raise(value_);
}

void Scrollbar::SetValue(float value) { Set(value, true); }

void Scrollbar::SetValueWithoutNotify(float value) { Set(value, false); }

void Scrollbar::SetSize(float size) {
  if (std::isnan(size)) return;
  size_ = std::clamp(size, 0.0f, 1.0f);
  UpdateVisuals();
}

void Scrollbar::SetDirection(SlideDirection direction) {
  direction_ = direction;
  UpdateVisuals();
}

void Scrollbar::SetHandleRect(engine::GameObject* handle) {
  handleRect_ = handle;
  UpdateVisuals();
}

void Scrollbar::UpdateVisuals() {
  if (engine::GameObject* handle = handleRect_.get()) SlideRange::PlaceHandle(handle->transform(), direction_, value_, size_);
}

void Scrollbar::SetFromPointer(engine::Vector2 position) {
  // The handle's anchors are fractions of its parent, so the pointer is measured against that same
  // rectangle; without a handle, the bar's own serves.
  engine::GameObject* track = handleRect_ ? handleRect_->parent() : nullptr;
  engine::Rect area = (track != nullptr ? track->transform() : transform()).worldRect();
  SetValue(SlideRange::PointerFraction(area, direction_, position, size_));
}

void Scrollbar::OnPointerDown(const PointerEvent& event) {
  Selectable::OnPointerDown(event);
  // The base method returns nothing about refusing the press, so the check is repeated here.
  if (IsInteractable()) SetFromPointer(event.position);
}

void Scrollbar::OnDrag(const PointerEvent& event) {
  if (IsInteractable()) SetFromPointer(event.position);
}

}  // namespace ui
