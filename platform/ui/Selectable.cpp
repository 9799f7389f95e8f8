/*
 * Holds the interaction flags and works out the tint from all of them after each change, so the
 * order in which events arrive doesn't affect the look. Subclasses with a selected look override
 * showsSelected and call UpdateTint when its answer changes.
 */
#include "ui/Selectable.h"

namespace ui {

void Selectable::Awake() {
  if (!targetGraphic_) targetGraphic_ = GetComponent<Graphic>();
  UpdateTint();
}

void Selectable::SetInteractable(bool interactable) {
  interactable_ = interactable;
  // Otherwise a widget switched off during a press would look pressed when switched on again.
  if (!interactable) pressed_ = false;
  UpdateTint();
}

bool Selectable::IsInteractable() const { return interactable_ && IsAlive() && isActiveAndEnabled(); }

void Selectable::SetTargetGraphic(Graphic* graphic) {
  // The old graphic gets no more updates from here and would keep its last tint.
  if (Graphic* old = targetGraphic_.get()) old->SetTint(engine::Color::White());
  targetGraphic_ = graphic;
  UpdateTint();
}

void Selectable::SetColors(const Colors& colors) {
  colors_ = colors;
  UpdateTint();
}

void Selectable::OnPointerDown(const PointerEvent&) {
  if (!IsInteractable()) return;
  pressed_ = true;
  UpdateTint();
}

// Not guarded by IsInteractable, so a release always clears the press.
void Selectable::OnPointerUp(const PointerEvent&) {
  pressed_ = false;
  UpdateTint();
}

void Selectable::OnPointerEnter(const PointerEvent&) {
  hovered_ = true;
  UpdateTint();
}

void Selectable::OnPointerExit(const PointerEvent&) {
  hovered_ = false;
  UpdateTint();
}

void Selectable::OnDisable() {
  pressed_ = false;
  hovered_ = false;
  UpdateTint();
}

void Selectable::UpdateTint() {
  Graphic* graphic = targetGraphic_.get();
  if (graphic == nullptr) return;
  // Tests only the flag, not IsInteractable, so an inactive widget doesn't take the disabled
  // color.
  const engine::Color tint = !interactable_   ? colors_.disabled
                             : pressed_         ? colors_.pressed
                             : showsSelected() ? colors_.selected
                             : hovered_         ? colors_.highlighted
                                                : colors_.normal;
  graphic->SetTint(tint);
}

}  // namespace ui
