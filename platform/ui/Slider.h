#pragma once

#include "engine/Event.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "ui/Selectable.h"
#include "ui/SlideDirection.h"

namespace ui {

// A slider over [minValue, maxValue]. Every set keeps the value within the bounds; when the
// minimum exceeds the maximum the bounds are taken the other way round (the value stays between
// them and the slider runs from minValue to maxValue, reversed). With whole numbers the value is
// rounded to an integer, the bounds winning over the rounding. onValueChanged is raised only
// when the value really changes, by any set, bound change or drag; a NaN is ignored.
// The fill and the handle are other objects whose anchors follow the value.
class Slider : public Selectable {
 public:
  engine::Event<float> onValueChanged;

  float minValue() const { return minValue_; }
  float maxValue() const { return maxValue_; }
  void SetMinValue(float value);
  void SetMaxValue(float value);
  bool wholeNumbers() const { return wholeNumbers_; }
  void SetWholeNumbers(bool whole);

  float value() const { return value_; }
  void SetValue(float value);
  void SetValueWithoutNotify(float value);
  // 0 at minValue, 1 at maxValue; 0 when the bounds are equal.
  float normalizedValue() const;
  void SetNormalizedValue(float normalized);

  SlideDirection direction() const { return direction_; }
  void SetDirection(SlideDirection direction);
  engine::GameObject* fillRect() const { return fillRect_.get(); }
  void SetFillRect(engine::GameObject* fill);
  engine::GameObject* handleRect() const { return handleRect_.get(); }
  void SetHandleRect(engine::GameObject* handle);

  bool acceptsDrag() const override { return true; }
  void OnPointerDown(const PointerEvent& event) override;
  void OnDrag(const PointerEvent& event) override;

 protected:
  void Awake() override;

 private:
  float Clamp(float value) const;
  void Set(float value, bool notify);
  void UpdateVisuals();
  void SetFromPointer(engine::Vector2 position);

  float minValue_ = 0;
  float maxValue_ = 1;
  float value_ = 0;
  bool wholeNumbers_ = false;
  SlideDirection direction_ = SlideDirection::LeftToRight;
  engine::Ref<engine::GameObject> fillRect_;
  engine::Ref<engine::GameObject> handleRect_;
};

}  // namespace ui
