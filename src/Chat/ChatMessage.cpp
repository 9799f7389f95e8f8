/*
 * Fills one chat bubble with either a text or an emoji. Both setters write the sender line, side
 * and tint first, then hide the frame of the other kind and show their own. That makes a bubble
 * show one kind at a time, whatever it showed before.
 */
#include "Chat/ChatMessage.h"

#include <ctime>
#include <cstdio>

#include "Core/EmojiScriptableObjectSingleton.h"

std::string ChatMessage::ShortTime(Clock::time_point time) {
  const std::time_t seconds = Clock::to_time_t(time);
  std::tm local{};
  localtime_r(&seconds, &local);
  // Room for five characters and the terminator, as in 09:05.
  char text[8];
  std::snprintf(text, sizeof text, "%02d:%02d", local.tm_hour, local.tm_min);
  return text;
}

void ChatMessage::SetSender(const ChatPlayerData& sender, Clock::time_point time) {
  if (senderText) senderText->SetText(sender.nickname + " (" + ShortTime(time) + ")");
  if (layoutGroup) layoutGroup->SetChildAlignment(sender.isLocalPlayer ? ui::TextAnchor::UpperRight : ui::TextAnchor::UpperLeft);
  // Both frames get the tint, since this step does not know which one will be shown.
  const engine::Color tint = sender.isLocalPlayer ? ownColor : otherColor;
  TintFrameOf(messageText.get(), tint);
  TintFrameOf(emojiImage.get(), tint);
}

void ChatMessage::SetMessage(const ChatPlayerData& sender, const std::string& message, Clock::time_point time) {
  SetSender(sender, time);
  ShowFrameOf(emojiImage.get(), false);
  if (messageText) messageText->SetText(message);
  ShowFrameOf(messageText.get(), true);
}

void ChatMessage::SetEmoji(const ChatPlayerData& sender, int emojiId, Clock::time_point time) {
  SetSender(sender, time);
  ShowFrameOf(messageText.get(), false);
  if (emojiImage) {
    const EmojiScriptableObjectSingleton* emoji = EmojiScriptableObjectSingleton::Instance();
    // Without an emoji list the sprite is set to null, so no earlier picture stays in the frame.
    emojiImage->SetSprite(emoji != nullptr ? emoji->GetEmojiSafe(emojiId) : nullptr);
  }
  ShowFrameOf(emojiImage.get(), true);
}

void ChatMessage::ShowFrameOf(engine::Component* content, bool shown) {
  if (content == nullptr) return;
  // Content without a parent object counts as its own frame and is switched itself.
  engine::GameObject* frame = content->gameObject().parent();
  (frame != nullptr ? *frame : content->gameObject()).SetActive(shown);
}

void ChatMessage::TintFrameOf(engine::Component* content, engine::Color color) {
  // Here there is no such fallback: without a parent, or without an image on it, nothing is
  // tinted.
  engine::GameObject* frame = content != nullptr ? content->gameObject().parent() : nullptr;
  if (ui::Image* image = frame != nullptr ? frame->GetComponent<ui::Image>() : nullptr) image->SetColor(color);
}
