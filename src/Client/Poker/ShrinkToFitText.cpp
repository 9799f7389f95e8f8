/*
 * Steps the font size down from the maximum until the text fits, and remembers the result with
 * everything it depended on, so repeated layout passes cost only comparisons.
 */
#include "Client/Poker/ShrinkToFitText.h"

#include <algorithm>

#include "ui/Text.h"

int ShrinkToFitText::FittingSize() {
  const ui::Text* label = GetComponent<ui::Text>();
  if (label == nullptr) return 0;
  const engine::Vector2 size = transform().size();
  const ui::TextMeasurer* measurer = &label->measurer();
  if (label->text() == measuredText_ && size.x == measuredWidth_ && size.y == measuredHeight_ && measurer == measuredWith_ &&
      maxFontSize == measuredMax_ && minFontSize == measuredMin_) {
    return fittingSize_;
  }
  int fontSize = maxFontSize;
  // Stops at minFontSize even if the text is still too large. With limits 24 and 8, a text that
  // fits from 17 down is tried at 24, 23 and so on to 17.
  while (fontSize > minFontSize &&
         (measurer->LineWidth(label->text(), fontSize, label->bold()) > size.x || measurer->LineHeight(fontSize, label->bold()) > size.y)) {
    --fontSize;
  }
  measuredText_ = label->text();
  measuredWidth_ = size.x;
  measuredHeight_ = size.y;
  measuredWith_ = measurer;
  measuredMax_ = maxFontSize;
  measuredMin_ = minFontSize;
  fittingSize_ = fontSize;
  return fontSize;
}

void ShrinkToFitText::Fit() {
  ui::Text* label = GetComponent<ui::Text>();
  if (label == nullptr) return;
  // The minimum wins over a smaller group limit.
  const int fontSize = std::max(std::min(FittingSize(), limit_), minFontSize);
  if (label->fontSize() != fontSize) label->SetFontSize(fontSize);
}

void ShrinkToFitText::FitIfPresent(ui::Text& label) {
  if (ShrinkToFitText* fitter = label.GetComponent<ShrinkToFitText>()) fitter->Fit();
}
