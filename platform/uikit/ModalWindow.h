#pragma once

#include <string>
#include <string_view>

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Ref.h"
#include "ui/Button.h"
#include "ui/Text.h"
#include "uikit/ButtonBinding.h"
#include "uikit/HeadedText.h"

namespace uikit {

// A modal window: its object with a title, a description and up to two buttons. Showing
// activates the object, hiding deactivates it; a confirm or cancel press raises its event and
// (unless told otherwise) hides the window.
class ModalWindow : public engine::Component {
 public:
  engine::Event<> onConfirm;
  engine::Event<> onCancel;
  engine::Event<> onOpen;
  engine::Event<> onClose;

  const std::string& titleText() const { return texts_.title(); }
  void SetTitle(std::string_view title) { texts_.SetTitle(title); }
  const std::string& descriptionText() const { return texts_.description(); }
  void SetDescription(std::string_view description) { texts_.SetDescription(description); }

  ui::Text* titleLabel() const { return texts_.titleLabel(); }
  void SetTitleLabel(ui::Text* label) { texts_.SetTitleLabel(label); }
  ui::Text* descriptionLabel() const { return texts_.descriptionLabel(); }
  void SetDescriptionLabel(ui::Text* label) { texts_.SetDescriptionLabel(label); }
  ui::Button* confirmButton() const { return confirmButton_.button(); }
  void SetConfirmButton(ui::Button* button);
  ui::Button* cancelButton() const { return cancelButton_.button(); }
  void SetCancelButton(ui::Button* button);
  bool closeOnButtons() const { return closeOnButtons_; }
  void SetCloseOnButtons(bool close) { closeOnButtons_ = close; }

  bool isOn() const;
  void Show();
  void Hide();
  // Writes the title and description into their labels.
  void UpdateUI() { texts_.Apply(); }

 protected:
  void OnDestroy() override;

 private:
  void Confirm();
  void Cancel();

  HeadedText texts_;
  ButtonBinding confirmButton_;
  ButtonBinding cancelButton_;
  bool closeOnButtons_ = true;
};

}  // namespace uikit
