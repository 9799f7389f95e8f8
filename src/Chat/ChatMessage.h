#pragma once

#include <chrono>
#include <string>

#include "Chat/ChatPlayerData.h"
#include "engine/Component.h"
#include "engine/Ref.h"
#include "ui/Image.h"
#include "ui/LinearLayoutGroup.h"
#include "ui/Text.h"

// One bubble of the chat window: the sender's nickname with the time the item arrived, and
// either the text (in its frame, the parent object of messageText) or the emoji (in its frame,
// the parent object of emojiImage). The user's own bubbles lean right, everybody else's left.
// Texts and nicknames are shown as they are: labels interpret no markup.
class ChatMessage : public engine::Component {
 public:
  using Clock = std::chrono::system_clock;

  // Scene values.
  engine::Ref<ui::LinearLayoutGroup> layoutGroup;
  engine::Ref<ui::Text> senderText;
  engine::Ref<ui::Text> messageText;
  engine::Ref<ui::Image> emojiImage;
  // Tints of the frames: the user's own bubbles and everybody else's.
  engine::Color ownColor = engine::Color::White();
  engine::Color otherColor = engine::Color::White();

  engine::RectTransform& rectTransform() const { return transform(); }

  void SetMessage(const ChatPlayerData& sender, const std::string& message, Clock::time_point time);
  void SetEmoji(const ChatPlayerData& sender, int emojiId, Clock::time_point time);
  void SetSender(const ChatPlayerData& sender, Clock::time_point time);

  // "HH:MM" in the device's time zone, the short time of the Ukrainian culture.
  static std::string ShortTime(Clock::time_point time);

 private:
  // Shows or hides the frame (the parent object) of a bubble's content.
  static void ShowFrameOf(engine::Component* content, bool shown);
  static void TintFrameOf(engine::Component* content, engine::Color color);
};
