#include "ui/Selectable.h"

namespace ui {

void Selectable::Awake() {
  if (!targetGraphic_) targetGraphic_ = GetComponent<Graphic>();
  UpdateTint();
}

void Selectable::SetInteractable(bool interactable) {
  interactable_ = interactable;
  if (!interactable) pressed_ = false;
  UpdateTint();
}

bool Selectable::IsInteractable() const { return interactable_ && IsAlive() && isActiveAndEnabled(); }

void Selectable::SetTargetGraphic(Graphic* graphic) {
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

void Selectable::OnPointerUp(const PointerEvent&) {
  pressed_ = false;
  UpdateTint();
}

void Selectable::OnDisable() {
  pressed_ = false;
  UpdateTint();
}

void Selectable::UpdateTint() {
  Graphic* graphic = targetGraphic_.get();
  if (graphic == nullptr) return;
  graphic->SetTint(!interactable_ ? colors_.disabled : pressed_ ? colors_.pressed : colors_.normal);
}

}  // namespace ui
