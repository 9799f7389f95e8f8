/*
 * Locks the weak pointer for the length of each call, so a dropped tween reads as inactive and
 * killing it does nothing.
 */
#include "tween/TweenHandle.h"

namespace tween {

bool TweenHandle::IsActive() const {
  auto tween = tween_.lock();
  return tween && tween->IsActive();
}

void TweenHandle::Kill(bool complete) {
  auto tween = tween_.lock();
  if (!tween) return;
  if (complete) {
    tween->Complete();
  } else {
    tween->Kill();
  }
}

}  // namespace tween
