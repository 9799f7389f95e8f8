/*
 * Turns elapsed time into eased progress; the end test comes first, so a zero-length tween never
 * divides by zero.
 */
#include "tween/EasedTween.h"

namespace tween {

EasedTween& EasedTween::SetEase(Ease ease) {
  ease_ = ease;
  return *this;
}

void EasedTween::OnAdvance(double time) {
  const bool atEnd = time >= duration();
  Apply(atEnd ? 1.0f : Evaluate(ease_, static_cast<float>(time / duration())));
}

}  // namespace tween
