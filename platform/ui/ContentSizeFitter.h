#pragma once

#include "engine/Component.h"
#include "ui/Axis.h"
#include "ui/LayoutController.h"

namespace ui {

enum class FitMode { Unconstrained, MinSize, PreferredSize };

// Sizes its own rectangle to the layout size of its content (the layout items on the same
// object, e.g. a label or a layout group), per axis, keeping the anchors. Derived fitters may
// override either step; the layout pass calls the horizontal one, then the vertical one.
class ContentSizeFitter : public engine::Component, public LayoutController {
 public:
  FitMode horizontalFit() const { return horizontalFit_; }
  void SetHorizontalFit(FitMode mode) { horizontalFit_ = mode; }
  FitMode verticalFit() const { return verticalFit_; }
  void SetVerticalFit(FitMode mode) { verticalFit_ = mode; }

  void SetLayoutHorizontal() override;
  void SetLayoutVertical() override;
  bool controlsSelf() const override { return true; }

 private:
  void FitAlong(Axis axis, FitMode mode);

  FitMode horizontalFit_ = FitMode::Unconstrained;
  FitMode verticalFit_ = FitMode::Unconstrained;
};

}  // namespace ui
