/*
 * Keeps its own copy of both texts, so one set before its label exists appears once the label is
 * attached. Each setter rewrites both labels, and ui::Text ignores text it already shows.
 */
#include "uikit/HeadedText.h"

namespace uikit {

void HeadedText::SetTitle(std::string_view title) {
  title_ = std::string(title);
  Apply();
}

void HeadedText::SetDescription(std::string_view description) {
  description_ = std::string(description);
  Apply();
}

void HeadedText::SetTitleLabel(ui::Text* label) {
  titleLabel_ = label;
  Apply();
}

void HeadedText::SetDescriptionLabel(ui::Text* label) {
  descriptionLabel_ = label;
  Apply();
}

void HeadedText::Apply() const {
  if (ui::Text* label = titleLabel_.get()) label->SetText(title_);
  if (ui::Text* label = descriptionLabel_.get()) label->SetText(description_);
}

}  // namespace uikit
