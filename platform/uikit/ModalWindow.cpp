/*
 * Uses the object's own active flag as the open state, so repeated Show or Hide calls raise
 * nothing.
 */
#include "uikit/ModalWindow.h"

namespace uikit {

void ModalWindow::SetConfirmButton(ui::Button* button) {
  confirmButton_.Bind(button, [this] { Confirm(); });
}

void ModalWindow::SetCancelButton(ui::Button* button) {
  cancelButton_.Bind(button, [this] { Cancel(); });
}

void ModalWindow::OnDestroy() {
  // The handlers capture this window, so they must leave the buttons before it goes.
  confirmButton_.Release();
  cancelButton_.Release();
}

bool ModalWindow::isOn() const { return gameObject().activeSelf(); }

void ModalWindow::Show() {
  if (isOn()) return;
  gameObject().SetActive(true);
  onOpen.Raise();
}

void ModalWindow::Hide() {
  if (!isOn()) return;
  gameObject().SetActive(false);
  onClose.Raise();
}

void ModalWindow::Confirm() {
  // Hiding comes first, so onClose precedes onConfirm and a handler may show the window again.
  if (closeOnButtons_) Hide();
  onConfirm.Raise();
}

void ModalWindow::Cancel() {
  if (closeOnButtons_) Hide();
  onCancel.Raise();
}

}  // namespace uikit
