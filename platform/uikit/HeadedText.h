#pragma once

#include <string>
#include <string_view>

#include "engine/Ref.h"
#include "ui/Text.h"

namespace uikit {

// A title and a description, each written into its label (when it has one) whenever either
// the text or the label changes. Windows and notices of the pack carry one.
class HeadedText {
 public:
  const std::string& title() const { return title_; }
  void SetTitle(std::string_view title);
  const std::string& description() const { return description_; }
  void SetDescription(std::string_view description);
  ui::Text* titleLabel() const { return titleLabel_.get(); }
  void SetTitleLabel(ui::Text* label);
  ui::Text* descriptionLabel() const { return descriptionLabel_.get(); }
  void SetDescriptionLabel(ui::Text* label);

  // Writes both texts into their labels.
  void Apply() const;

 private:
  std::string title_;
  std::string description_;
  engine::Ref<ui::Text> titleLabel_;
  engine::Ref<ui::Text> descriptionLabel_;
};

}  // namespace uikit
