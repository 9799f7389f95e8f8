#pragma once

#include "engine/Component.h"
#include "engine/Ref.h"
#include "ui/Image.h"

namespace uikit {

// A progress bar: a value against a maximum. The value is stored as given (not clamped); the
// foreground image's fill shows value / maximum clamped to [0, 1] (0 for a maximum of 0 or
// less). Derived bars extend the foreground update, which runs on every change.
class ProgressBar : public engine::Component {
 public:
  float currentValue() const { return currentValue_; }
  void SetValue(float value);
  float maxValue() const { return maxValue_; }
  void SetMaxValue(float value);

  ui::Image* foreground() const { return foreground_.get(); }
  void SetForeground(ui::Image* image);

  // The fill that the foreground shows for the current value.
  float fillFraction() const;
  // Writes the fill into the foreground image.
  virtual void UpdateForeground();

 protected:
  void Awake() override { UpdateForeground(); }

 private:
  float currentValue_ = 0;
  float maxValue_ = 1;
  engine::Ref<ui::Image> foreground_;
};

}  // namespace uikit
