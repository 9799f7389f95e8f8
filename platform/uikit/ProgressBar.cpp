/*
 * Stores a value and a maximum, and each setter pushes their clamped ratio into the foreground
 * image.
 */
#include "uikit/ProgressBar.h"

#include <algorithm>
#include <cmath>

namespace uikit {

void ProgressBar::SetValue(float value) {
  currentValue_ = value;
  UpdateForeground();
}

void ProgressBar::SetMaxValue(float value) {
  maxValue_ = value;
  UpdateForeground();
}

void ProgressBar::SetForeground(ui::Image* image) {
  foreground_ = image;
  UpdateForeground();
}

float ProgressBar::fillFraction() const {
  // The negated test also catches a NaN maximum; a NaN value needs its own test because clamp
  // would let it through.
  if (!(maxValue_ > 0) || std::isnan(currentValue_)) return 0;
  return std::clamp(currentValue_ / maxValue_, 0.0f, 1.0f);
}

void ProgressBar::UpdateForeground() {
  if (ui::Image* image = foreground_.get()) image->SetFillAmount(fillFraction());
}

}  // namespace uikit
