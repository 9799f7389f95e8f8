#pragma once

#include "engine/Ref.h"
#include "uikit/GradientModifier.h"
#include "uikit/ProgressBar.h"

// A progress bar whose gradient slides with the fill, so that the filled end always shows the
// gradient's last colour.
class GradientProgressBar : public uikit::ProgressBar {
 public:
  engine::Ref<uikit::GradientModifier> gradientModifier;

  void UpdateForeground() override;
};
