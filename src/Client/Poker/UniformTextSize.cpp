/*
 * Takes the smallest fitting size first, then limits every label to it: sizes 24, 18 and 20 all
 * become 18.
 */
#include "Client/Poker/UniformTextSize.h"

#include <algorithm>
#include <climits>

#include "Client/Poker/ShrinkToFitText.h"

void UniformTextSize::Apply() {
  const auto labels = gameObject().GetComponentsInChildren<ShrinkToFitText>(true);
  int shared = INT_MAX;
  for (ShrinkToFitText* label : labels) shared = std::min(shared, label->FittingSize());
  for (ShrinkToFitText* label : labels) {
    label->LimitTo(shared);
    label->Fit();
  }
}
