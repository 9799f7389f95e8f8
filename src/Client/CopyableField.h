#pragma once

#include <string>

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Ref.h"
#include "ui/InputField.h"
#include "uikit/Notification.h"

// Copies an input field's text to the clipboard when the field is selected, and shows a
// notification that it did; an empty or blank field copies nothing.
class CopyableField : public engine::Component {
 public:
  engine::Ref<ui::InputField> inputField;
  engine::Ref<uikit::Notification> copyNotification;

  // Handler of the input field's select event.
  void OnSelect(const std::string& text);
  // Takes the first input field on this object or below it (what adding the component does).
  void Reset();

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  engine::Ref<ui::InputField> subscribed_;
  engine::EventToken token_ = 0;
};
