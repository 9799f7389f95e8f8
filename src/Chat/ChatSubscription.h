#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "Chat/ChatManager.h"
#include "engine/Event.h"
#include "engine/Ref.h"

// A view's hold on this client's chat: it passes every text and emoji of one chat to its
// handlers until it ends, and ending (or its destruction) leaves no handler behind, neither on
// the chat nor among the chat's late subscribers.
class ChatSubscription {
 public:
  using MessageHandler = std::function<void(const ChatPlayerData& sender, const std::string& message, ChatManager::Clock::time_point time)>;
  using EmojiHandler = std::function<void(const ChatPlayerData& sender, int emojiId, ChatManager::Clock::time_point time)>;

  ChatSubscription(MessageHandler onMessage, EmojiHandler onEmoji) : onMessage_(std::move(onMessage)), onEmoji_(std::move(onEmoji)) {}
  ~ChatSubscription() { End(); }
  ChatSubscription(const ChatSubscription&) = delete;
  ChatSubscription& operator=(const ChatSubscription&) = delete;

  // Listens to this client's chat once it is known (at once when it already is).
  void WaitForChat();
  // Listens to `chat` instead of the chat it listened to.
  void Attach(ChatManager& chat);
  void End();

  // The chat listened to; absent before it is known and once it is gone.
  ChatManager* chat() const { return chat_.get(); }

 private:
  void Detach();

  MessageHandler onMessage_;
  EmojiHandler onEmoji_;
  engine::Ref<ChatManager> chat_;
  engine::EventToken waitingToken_ = 0;
  engine::EventToken messageToken_ = 0;
  engine::EventToken emojiToken_ = 0;
};
