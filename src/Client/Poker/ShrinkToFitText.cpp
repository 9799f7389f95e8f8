#include "Client/Poker/ShrinkToFitText.h"

#include "ui/Text.h"

void ShrinkToFitText::Fit() {
  ui::Text* label = GetComponent<ui::Text>();
  if (label == nullptr) return;
  const engine::Vector2 size = transform().size();
  const ui::TextMeasurer* measurer = &label->measurer();
  if (label->text() == fittedText_ && size.x == fittedWidth_ && size.y == fittedHeight_ && measurer == fittedWith_ && maxFontSize == fittedMax_) return;
  int fontSize = maxFontSize;
  while (fontSize > minFontSize &&
         (measurer->LineWidth(label->text(), fontSize, label->bold()) > size.x || measurer->LineHeight(fontSize, label->bold()) > size.y)) {
    --fontSize;
  }
  label->SetFontSize(fontSize);
  fittedText_ = label->text();
  fittedWidth_ = size.x;
  fittedHeight_ = size.y;
  fittedWith_ = measurer;
  fittedMax_ = maxFontSize;
}

void ShrinkToFitText::FitIfPresent(ui::Text& label) {
  if (ShrinkToFitText* fitter = label.GetComponent<ShrinkToFitText>()) fitter->Fit();
}
