#pragma once

#include <string>
#include <string_view>

#include "engine/Event.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "ui/EditKey.h"
#include "ui/Selectable.h"
#include "ui/Text.h"

namespace ui {

enum class ContentType { Standard, Password };

// A one-line text input. The text is UTF-8 (invalid bytes become U+FFFD); the character limit
// counts characters (code points), not bytes, and 0 means none; every way in (set, typing,
// paste, a lower limit) keeps the text within it. The caret stays at the end of the text.
//
// Events: onValueChanged whenever the text changes (set or typed), onSelect when the field
// takes the focus, onSubmit when Enter is pressed in it (before it gives the focus up),
// onEndEdit and then onDeselect when it loses it; each carries the text. A focused field
// shows the selected look.
// Typing reaches the field only while it is focused, interactable and not read-only.
// A password field shows one bullet per character and never copies its text.
class InputField : public Selectable {
 public:
  static constexpr std::string_view kPasswordBullet = "\u2022";

  engine::Event<const std::string&> onValueChanged;
  engine::Event<const std::string&> onSubmit;
  engine::Event<const std::string&> onEndEdit;
  engine::Event<const std::string&> onSelect;
  engine::Event<const std::string&> onDeselect;

  const std::string& text() const { return text_; }
  void SetText(std::string_view text);
  void SetTextWithoutNotify(std::string_view text);

  int characterLimit() const { return characterLimit_; }
  void SetCharacterLimit(int limit);
  ContentType contentType() const { return contentType_; }
  void SetContentType(ContentType type);
  bool readOnly() const { return readOnly_; }
  void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }

  // What the text label shows: the text, or bullets for a password.
  std::string displayText() const;
  Text* textComponent() const { return textComponent_.get(); }
  void SetTextComponent(Text* text);
  // Shown while the text is empty.
  engine::GameObject* placeholder() const { return placeholder_.get(); }
  void SetPlaceholder(engine::GameObject* placeholder);

  bool isFocused() const { return focused_; }
  // Takes the focus (when interactable): raises onSelect. Returns whether it is focused.
  bool Select();
  // Gives the focus up: raises onEndEdit, then onDeselect.
  void Deselect();

  // Typed text: control characters are dropped, the rest appended up to the limit.
  void ProcessText(std::string_view typed);
  void ProcessKey(EditKey key);

 protected:
  void Awake() override;
  void OnDisable() override;
  bool showsSelected() const override { return focused_; }

 private:
  bool CanEdit() const { return focused_ && !readOnly_ && IsInteractable(); }
  std::string Limit(std::string_view text) const;
  void Assign(std::string text, bool notify);
  void RefreshDisplay();

  std::string text_;
  int characterLimit_ = 0;
  ContentType contentType_ = ContentType::Standard;
  bool readOnly_ = false;
  bool focused_ = false;
  engine::Ref<Text> textComponent_;
  engine::Ref<engine::GameObject> placeholder_;
};

}  // namespace ui
