/*
 * Keeps a field's text, its label and its focus in step. Text from setters, typing and paste is
 * cleaned and cut by Limit, then stored by Assign, which refreshes the label and placeholder
 * before it raises onValueChanged. Backspace goes straight to Assign, as it can only shorten the
 * text. Select and Deselect switch the focus, which editing requires but the setters do not.
 */
#include "ui/InputField.h"

#include "ui/Clipboard.h"
#include "ui/Utf8.h"

namespace ui {

void InputField::Awake() {
  Selectable::Awake();
  RefreshDisplay();
}

void InputField::OnDisable() {
  Selectable::OnDisable();
  if (focused_) Deselect();
}

std::string InputField::Limit(std::string_view text) const {
  std::string clean = Utf8::Sanitize(text);
  if (characterLimit_ > 0) clean = std::string(Utf8::Prefix(clean, static_cast<std::size_t>(characterLimit_)));
  return clean;
}

void InputField::Assign(std::string text, bool notify) {
  // Setting an equal text stops here, so it raises no event.
  if (text == text_) return;
  text_ = std::move(text);
  RefreshDisplay();
  if (notify) onValueChanged.Raise(text_);
}

void InputField::SetText(std::string_view text) { Assign(Limit(text), true); }

void InputField::SetTextWithoutNotify(std::string_view text) { Assign(Limit(text), false); }

void InputField::SetCharacterLimit(int limit) {
  characterLimit_ = limit < 0 ? 0 : limit;
  Assign(Limit(text_), true);
}

void InputField::SetContentType(ContentType type) {
  contentType_ = type;
  RefreshDisplay();
}

std::string InputField::displayText() const {
  if (contentType_ != ContentType::Password) return text_;
  std::string bullets;
  for (std::size_t i = Utf8::Length(text_); i > 0; --i) bullets.append(kPasswordBullet);
  return bullets;
}

void InputField::SetTextComponent(Text* text) {
  textComponent_ = text;
  RefreshDisplay();
}

void InputField::SetPlaceholder(engine::GameObject* placeholder) {
  placeholder_ = placeholder;
  RefreshDisplay();
}

void InputField::RefreshDisplay() {
  if (Text* label = textComponent_.get()) label->SetText(displayText());
  if (engine::GameObject* shown = placeholder_.get()) shown->SetActive(text_.empty());
}

bool InputField::Select() {
  if (focused_) return true;
  if (!IsInteractable()) return false;
  focused_ = true;
  UpdateTint();
  onSelect.Raise(text_);
  return true;
}

void InputField::Deselect() {
  if (!focused_) return;
  // Cleared before the events, so a handler that calls Deselect again returns at once.
  focused_ = false;
  UpdateTint();
  // Both events carry this copy, so a handler that clears the field in onEndEdit does not change
  // what onDeselect reports.
  std::string text = text_;
  onEndEdit.Raise(text);
  onDeselect.Raise(text);
}

void InputField::ProcessText(std::string_view typed) {
  if (!CanEdit()) return;
  std::string clean = Utf8::Sanitize(typed);
  std::string appended;
  for (std::size_t offset = 0; offset < clean.size();) {
    std::size_t start = offset;
    char32_t cp = Utf8::Next(clean, offset);
    // Tabs and line breaks fall in this range, so pasted lines are joined into one.
    if (cp < 0x20 || cp == 0x7F) continue;
    appended.append(clean, start, offset - start);
  }
  // The limit cuts from the end: with a limit of 5, typing "xy" after "abcd" leaves "abcdx".
  Assign(Limit(text_ + appended), true);
}

void InputField::ProcessKey(EditKey key) {
  switch (key) {
    case EditKey::Backspace:
      if (CanEdit() && !text_.empty()) {
        std::string shorter = text_;
        Utf8::PopBack(shorter);
        Assign(std::move(shorter), true);
      }
      break;
    case EditKey::Submit:
      if (focused_) {
        std::string text = text_;
        onSubmit.Raise(text);
      }
      // Does nothing if an onSubmit handler has already taken the focus away.
      Deselect();
      break;
    case EditKey::Cancel:
      Deselect();
      break;
    case EditKey::Copy:
      if (focused_ && contentType_ != ContentType::Password && !text_.empty()) Clipboard::SetText(text_);
      break;
    case EditKey::Paste:
      ProcessText(Clipboard::GetText());
      break;
    case EditKey::Next:
    case EditKey::Previous:
      break;
  }
}

}  // namespace ui
