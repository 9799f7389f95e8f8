#pragma once

#include "engine/GameObject.h"
#include "ui/Button.h"

class ChatAlertIcon;
class ChatWindow;

// The table scene's chat in the client's look: a "Чат" button with the unread badge in the
// bottom left corner of the table, and the panel it opens over the left seats (its title with a
// × that closes it, the bubbles in a scroll view with the newest at the bottom, the emoji row,
// and the input with its send button; Enter in the input sends too).
class ChatWindowBuilder {
 public:
  struct Built {
    ChatWindow& chatWindow;
    ChatAlertIcon& alertIcon;
    // Opens the panel, or closes it when it is open.
    ui::Button& openButton;
    ui::Button& closeButton;
    ui::Button& sendButton;
  };

  ChatWindowBuilder() = delete;

  // Builds under `parent`, the object of a canvas laid out on the client's reference resolution.
  static Built Build(engine::GameObject& parent);
  // The templates of one bubble and of one emoji button.
  static void BuildMessage(engine::GameObject& root);
  static void BuildEmojiButton(engine::GameObject& root);
};
