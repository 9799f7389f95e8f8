#pragma once

#include "engine/Component.h"
#include "ui/LayoutController.h"

// Gives the shrinking labels under its object (ShrinkToFitText, shown or not) one font size: the
// largest that every one of them fits, so that a row of buttons reads as one row whichever of
// them are shown. It runs in the layout pass before the labels' own fitting.
class UniformTextSize : public engine::Component, public ui::LayoutController {
 public:
  void Apply();

  void SetLayoutHorizontal() override {}
  void SetLayoutVertical() override { Apply(); }
};
