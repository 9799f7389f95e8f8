#pragma once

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
// pass, with the measurer the label is drawn with, and again only when the text, the rectangle
// or the measurer changed.
class ShrinkToFitText : public engine::Component, public ui::LayoutController {
 public:
  int maxFontSize = 24;
  int minFontSize = 8;

  void Fit();
  // Fits `label` now when it carries a fitter.
  static void FitIfPresent(ui::Text& label);

  void SetLayoutHorizontal() override {}
  // After every horizontal step, so that the width is final.
  void SetLayoutVertical() override { Fit(); }

 private:
  std::string fittedText_;
  float fittedWidth_ = -1;
  float fittedHeight_ = -1;
  int fittedMax_ = -1;
  const ui::TextMeasurer* fittedWith_ = nullptr;
};
