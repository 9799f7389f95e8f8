#pragma once

#include "engine/Component.h"
#include "engine/Ref.h"
#include "ui/Graphic.h"
#include "ui/PointerHandler.h"

namespace ui {

// Base of the widgets a user operates (buttons, sliders, scrollbars, input fields): the
// interactable flag and the tint of the target graphic that shows the normal, hovered,
// selected (a focused field), pressed and disabled looks, in rising precedence. A widget
// reacts to input only while it is interactable and active.
class Selectable : public engine::Component, public PointerHandler {
 public:
  struct Colors {
    engine::Color normal = engine::Color::White();
    engine::Color highlighted = engine::Color::White();
    engine::Color selected = engine::Color::White();
    engine::Color pressed{0.78f, 0.78f, 0.78f, 1};
    engine::Color disabled{0.6f, 0.6f, 0.6f, 0.6f};
  };

  bool interactable() const { return interactable_; }
  void SetInteractable(bool interactable);
  // Interactable, alive and active in the hierarchy.
  bool IsInteractable() const;

  // The graphic tinted by the state; the first graphic on the object unless set.
  Graphic* targetGraphic() const { return targetGraphic_.get(); }
  void SetTargetGraphic(Graphic* graphic);
  const Colors& colors() const { return colors_; }
  void SetColors(const Colors& colors);
  bool isPressed() const { return pressed_; }
  bool isHovered() const { return hovered_; }

  bool acceptsPress() const override { return true; }
  void OnPointerDown(const PointerEvent& event) override;
  void OnPointerUp(const PointerEvent& event) override;
  void OnPointerEnter(const PointerEvent& event) override;
  void OnPointerExit(const PointerEvent& event) override;

 protected:
  void Awake() override;
  void OnEnable() override { UpdateTint(); }
  void OnDisable() override;
  void UpdateTint();
  // Whether the widget shows its selected look (a focused input field).
  virtual bool showsSelected() const { return false; }

 private:
  bool interactable_ = true;
  bool pressed_ = false;
  bool hovered_ = false;
  engine::Ref<Graphic> targetGraphic_;
  Colors colors_;
};

}  // namespace ui
