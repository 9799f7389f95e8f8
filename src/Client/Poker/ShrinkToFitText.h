#pragma once

#include <climits>
#include <string>

#include "engine/Component.h"
#include "ui/LayoutController.h"

namespace ui {
class Text;
class TextMeasurer;
}  // namespace ui

// Keeps the one-line label on its object inside its rectangle: the font size is the largest
// from maxFontSize down to minFontSize at which the text fits, so a number never runs over its
// chip or frame (the largest amounts a table can hold included). It fits during the layout
// pass, with the measurer the label is drawn with, and measures again only when the text, the
// rectangle or the measurer changed. A group of labels shown side by side (UniformTextSize)
// limits each to the size all of them fit.
class ShrinkToFitText : public engine::Component, public ui::LayoutController {
 public:
  int maxFontSize = 24;
  int minFontSize = 8;

  void Fit();
  // Fits `label` now when it carries a fitter.
  static void FitIfPresent(ui::Text& label);
  // The size Fit would give the label on its own; 0 without a label.
  int FittingSize();
  // No larger than `size` from now on (INT_MAX: no limit).
  void LimitTo(int size) { limit_ = size; }

  void SetLayoutHorizontal() override {}
  // After every horizontal step, so that the width is final.
  void SetLayoutVertical() override { Fit(); }

 private:
  int limit_ = INT_MAX;
  // What the last measurement was made of, and its result.
  std::string measuredText_;
  float measuredWidth_ = -1;
  float measuredHeight_ = -1;
  int measuredMax_ = -1;
  int measuredMin_ = -1;
  const ui::TextMeasurer* measuredWith_ = nullptr;
  int fittingSize_ = 0;
};
