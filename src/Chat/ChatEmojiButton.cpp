/*
 * Shows a sprite and keeps at most one click handler on the button, replacing it on a rebind.
 */
#include "Chat/ChatEmojiButton.h"

void ChatEmojiButton::Bind(ui::Sprite* emoji, std::function<void()> onClick) {
  if (image) image->SetSprite(emoji);
  if (!button) return;
  if (clickToken_ != 0) button->onClick.Remove(clickToken_);
  clickToken_ = button->onClick.Add(std::move(onClick));
}

void ChatEmojiButton::OnDestroy() {
  if (button) button->onClick.Remove(clickToken_);
}
