#pragma once

#include "engine/Event.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "ui/Selectable.h"
#include "ui/SlideDirection.h"

namespace ui {

// A scrollbar: a value in [0, 1] (the position of the view) and a handle size in [0, 1] (the
// visible share of the content). onValueChanged is raised only when the value changes; a NaN
// is ignored. Dragging the handle's track sets the value.
class Scrollbar : public Selectable {
 public:
  engine::Event<float> onValueChanged;

  float value() const { return value_; }
  void SetValue(float value);
  void SetValueWithoutNotify(float value);
  float size() const { return size_; }
  void SetSize(float size);

  SlideDirection direction() const { return direction_; }
  void SetDirection(SlideDirection direction);
  engine::GameObject* handleRect() const { return handleRect_.get(); }
  void SetHandleRect(engine::GameObject* handle);

  bool acceptsDrag() const override { return true; }
  void OnPointerDown(const PointerEvent& event) override;
  void OnDrag(const PointerEvent& event) override;

 protected:
  void Awake() override;

 private:
  void Set(float value, bool notify);
  void UpdateVisuals();
  void SetFromPointer(engine::Vector2 position);

  float value_ = 0;
  float size_ = 0.2f;
  SlideDirection direction_ = SlideDirection::BottomToTop;
  engine::Ref<engine::GameObject> handleRect_;
};

}  // namespace ui
