#include "uikit/Notification.h"

namespace uikit {

bool Notification::isOn() const { return gameObject().activeSelf(); }

void Notification::Show() {
  StopRoutine(hideRoutine_);
  gameObject().SetActive(true);
  // The object may still be inactive through a parent; then there is nothing to time.
  if (displayTime_ > 0 && gameObject().activeInHierarchy()) hideRoutine_ = StartRoutine(HideLater(displayTime_));
}

void Notification::Hide() {
  StopRoutine(hideRoutine_);
  gameObject().SetActive(false);
}

engine::Routine Notification::HideLater(double seconds) {
  co_await engine::WaitForSeconds{seconds};
  gameObject().SetActive(false);
}

}  // namespace uikit
