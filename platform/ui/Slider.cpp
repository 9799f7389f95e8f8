/*
 * Sends new values, whether set by callers or dragged with the pointer, down one path: limit to
 * the bounds, store, move the visuals, then raise the event if it is wanted. Changing a bound or
 * the rounding sends the current value down the same path, so that alone can move the value and
 * raise the event.
 */
#include "ui/Slider.h"

#include <algorithm>
#include <cmath>

#include "ui/SlideRange.h"

namespace ui {

void Slider::Awake() {
  Selectable::Awake();
  UpdateVisuals();
}

float Slider::Clamp(float value) const {
  float low = std::min(minValue_, maxValue_);
  float high = std::max(minValue_, maxValue_);
  float clamped = std::clamp(value, low, high);
  // Rounding can step outside fractional bounds, hence the second clamp: with bounds 0 and 2.5, a
  // value of 2.5 rounds to 3 and comes back to 2.5.
  if (wholeNumbers_) clamped = std::clamp(std::round(clamped), low, high);
  return clamped;
}

void Slider::Set(float value, bool notify) {
  // A NaN would pass through the clamp and differ from any stored value, so each later set would
  // count as a change.
  if (std::isnan(value)) return;
  float clamped = Clamp(value);
  bool changed = clamped != value_;
  value_ = clamped;
  // Needed even when the value stays the same, because a moved bound changes its fraction.
  UpdateVisuals();
  if (changed && notify) onValueChanged.Raise(value_);
}

void Slider::SetValue(float value) { Set(value, true); }

void Slider::SetValueWithoutNotify(float value) { Set(value, false); }

void Slider::SetMinValue(float value) {
  if (std::isnan(value)) return;
  minValue_ = value;
  Set(value_, true);
}

void Slider::SetMaxValue(float value) {
  if (std::isnan(value)) return;
  maxValue_ = value;
  Set(value_, true);
}

void Slider::SetWholeNumbers(bool whole) {
  wholeNumbers_ = whole;
  Set(value_, true);
}

float Slider::normalizedValue() const {
  if (minValue_ == maxValue_) return 0;
  // Reversed bounds work unchanged: from 10 to 0, a value of 7.5 gives -2.5 / -10 = 0.25.
  return std::clamp((value_ - minValue_) / (maxValue_ - minValue_), 0.0f, 1.0f);
}

void Slider::SetNormalizedValue(float normalized) {
  if (std::isnan(normalized)) return;
  SetValue(minValue_ + (maxValue_ - minValue_) * std::clamp(normalized, 0.0f, 1.0f));
}

void Slider::SetDirection(SlideDirection direction) {
  direction_ = direction;
  UpdateVisuals();
}

void Slider::SetFillRect(engine::GameObject* fill) {
  fillRect_ = fill;
  UpdateVisuals();
}

void Slider::SetHandleRect(engine::GameObject* handle) {
  handleRect_ = handle;
  UpdateVisuals();
}

void Slider::UpdateVisuals() {
  const float n = normalizedValue();
  if (engine::GameObject* fill = fillRect_.get()) SlideRange::PlaceFill(fill->transform(), direction_, n);
  if (engine::GameObject* handle = handleRect_.get()) SlideRange::PlaceHandle(handle->transform(), direction_, n, 0);
}

void Slider::SetFromPointer(engine::Vector2 position) {
  // The handle and fill move with the value, so the fraction is measured on their parent, which
  // serves as the track.
  engine::GameObject* track = handleRect_ ? handleRect_->parent() : fillRect_ ? fillRect_->parent() : nullptr;
  engine::Rect area = (track != nullptr ? track->transform() : transform()).worldRect();
  SetNormalizedValue(SlideRange::PointerFraction(area, direction_, position, 0));
}

void Slider::OnPointerDown(const PointerEvent& event) {
  Selectable::OnPointerDown(event);
  if (IsInteractable()) SetFromPointer(event.position);
}

void Slider::OnDrag(const PointerEvent& event) {
  if (IsInteractable()) SetFromPointer(event.position);
}

}  // namespace ui
