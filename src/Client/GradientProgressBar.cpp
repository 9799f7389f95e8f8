/*
 * Sets the gradient offset after the base update, from the resulting fill: 0.25 filled gives 0.75,
 * full gives 0.
 */
#include "Client/GradientProgressBar.h"

void GradientProgressBar::UpdateForeground() {
  uikit::ProgressBar::UpdateForeground();
  ui::Image* fill = foreground();
  uikit::GradientModifier* modifier = gradientModifier.get();
  if (fill != nullptr && modifier != nullptr) modifier->SetOffset(1 - fill->fillAmount());
}
