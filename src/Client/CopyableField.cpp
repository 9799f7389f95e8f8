/*
 * Listens to the field's select event from Awake to OnDestroy, so the field has to be set before
 * Awake.
 */
#include "Client/CopyableField.h"

#include "engine/GameObject.h"
#include "ui/Clipboard.h"
#include "ui/Utf8.h"

void CopyableField::Reset() { inputField = gameObject().GetComponentInChildren<ui::InputField>(true); }

void CopyableField::Awake() {
  if (ui::InputField* field = inputField.get()) {
    // Remembers the field actually subscribed to, so OnDestroy removes the handler from it even if
    // inputField is changed later.
    subscribed_ = field;
    token_ = field->onSelect.Add([this](const std::string& text) { OnSelect(text); });
  }
}

void CopyableField::OnDestroy() {
  if (ui::InputField* field = subscribed_.get()) field->onSelect.Remove(token_);
}

void CopyableField::OnSelect(const std::string&) {
  ui::InputField* field = inputField.get();
  if (field == nullptr || ui::Utf8::Trim(field->text()).empty()) return;
  // Trimming only decides whether to copy; the text itself is copied with its surrounding spaces.
  ui::Clipboard::SetText(field->text());
  if (uikit::Notification* notification = copyNotification.get()) notification->Show();
}
