/*
 * Maps linear progress to eased progress in [0, 1]; NaN counts as 0, because clamping alone would
 * let it through.
 */
#include "tween/Ease.h"

#include <algorithm>
#include <cmath>

namespace tween {

float Evaluate(Ease ease, float progress) {
  const float t = std::isnan(progress) ? 0.0f : std::clamp(progress, 0.0f, 1.0f);
  const float rest = 1.0f - t;
  switch (ease) {
    case Ease::Linear:
      return t;
    case Ease::InCubic:
      return t * t * t;
    case Ease::OutCubic:
      return 1.0f - rest * rest * rest;
    // At 0.5 this gives 0.75, where OutCubic gives 0.875.
    case Ease::OutQuad:
      return 1.0f - rest * rest;
  }
  return t;
}

}  // namespace tween
