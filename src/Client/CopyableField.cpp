#include "Client/CopyableField.h"

#include "engine/GameObject.h"
#include "ui/Clipboard.h"
#include "ui/Utf8.h"

namespace {

// White space as the platform's string test knows it (ASCII and the Unicode spaces).
bool IsBlank(const std::string& text) {
  for (std::size_t offset = 0; offset < text.size();) {
    char32_t c = ui::Utf8::Next(text, offset);
    bool space = c == U' ' || (c >= U'\t' && c <= U'\r') || c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
                 c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
    if (!space) return false;
  }
  return true;
}

}  // namespace

void CopyableField::Reset() { inputField = gameObject().GetComponentInChildren<ui::InputField>(true); }

void CopyableField::Awake() {
  if (ui::InputField* field = inputField.get()) {
    subscribed_ = field;
    token_ = field->onSelect.Add([this](const std::string& text) { OnSelect(text); });
  }
}

void CopyableField::OnDestroy() {
  if (ui::InputField* field = subscribed_.get()) field->onSelect.Remove(token_);
}

void CopyableField::OnSelect(const std::string&) {
  ui::InputField* field = inputField.get();
  if (field == nullptr || IsBlank(field->text())) return;
  ui::Clipboard::SetText(field->text());
  if (uikit::Notification* notification = copyNotification.get()) notification->Show();
}
