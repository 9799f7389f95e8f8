/*
 * Sends pointer clicks through the same interactable check as clicks made from code.
 */
#include "ui/Button.h"

namespace ui {

bool Button::Click() {
  if (!IsInteractable()) return false;
  onClick.Raise();
  return true;
}

void Button::OnPointerClick(const PointerEvent&) { Click(); }

}  // namespace ui
