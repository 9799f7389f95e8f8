/*
 * Shows a count against its maximum as an image fill and a text; either part may be unset and is
 * then skipped.
 */
#include "FirebaseClient/CountProgressBar.h"

#include <algorithm>
#include <string>

void CountProgressBar::SetProgress(int value, int maxValue) {
  // At least 1, so the fill below never divides by zero: 3 of 0 shows as "1/1" and a full bar.
  const int maximum = maxValue < 2 ? 1 : maxValue;
  const int clamped = std::clamp(value, 0, maximum);
  if (fillImage) fillImage->SetFillAmount(static_cast<float>(clamped) / static_cast<float>(maximum));
  if (countText) countText->SetText(std::to_string(clamped) + "/" + std::to_string(maximum));
}
