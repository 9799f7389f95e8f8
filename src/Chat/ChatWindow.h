#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "Chat/ChatManager.h"
#include "Chat/ChatMessage.h"
#include "Chat/ChatSubscription.h"
#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/Routine.h"
#include "ui/InputField.h"
#include "ui/ScrollRect.h"

// The table's chat window: a panel listing every text and emoji that reaches this client as a
// bubble (ChatMessage) with the sender's nickname and the time of receipt, an input with a send
// button for texts and a row of emoji buttons (ChatEmojiButton); a badge (ChatAlertIcon) shows
// HasNewMessages. It talks to the client's chat (ChatManager) only, which it finds through
// ChatManager::ChatManagerInitiatedClient.
//
// The object that carries it stays active while `window` is hidden: the relayout routine runs
// on it. The scroll view's vertical position 0 (its bottom) shows the newest bubble. The list
// keeps the last kMaxBubbles bubbles; older ones are destroyed.
class ChatWindow : public engine::Component {
 public:
  using Clock = std::chrono::system_clock;
  static constexpr std::size_t kMaxBubbles = 200;

  // Scene values, set before creation.
  engine::Ref<engine::GameObject> window;
  // The scroll view of the bubbles (its scrollbar follows it).
  engine::Ref<ui::ScrollRect> scrollView;
  // Each new bubble is appended as its last child.
  engine::Ref<engine::GameObject> messagesParent;
  // Builds a bubble: its root carries the ChatMessage.
  engine::Template messageTemplate;
  engine::Ref<ui::InputField> chatInput;
  // The longest text sent, in UTF-16 units; also the input's character limit.
  int maxMessageSize = static_cast<int>(ChatManager::kMaxMessageLength);
  engine::Ref<engine::GameObject> emojiButtonsParent;
  // Builds an emoji button: its root carries the ChatEmojiButton.
  engine::Template emojiButtonTemplate;

  // An item arrived while the panel was hidden, and the panel has not been shown since.
  bool HasNewMessages() const { return hasNewMessages_; }
  ChatManager* chatManager() const { return subscription_.chat(); }

  void Show();
  void Hide();
  bool IsShown() const { return window && window->activeSelf(); }
  // The send button's action.
  void SendChatMessage();
  // This client's player exists and is not chat-blocked.
  static bool CanSendMessage();

  // Forces the layout of `rect` and its descendants, children before their parent.
  static void RecursiveRebuild(engine::RectTransform& rect);

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  void OnMessageReceived(const ChatPlayerData& sender, const std::string& message, Clock::time_point time);
  void OnEmojiReceived(const ChatPlayerData& sender, int emojiId, Clock::time_point time);
  ChatMessage* AddBubble();
  void ScrollToNewest();
  // Lays out the newest bubble again a frame later, then scrolls to it.
  engine::Routine UpdateMessagesDelayed();

  bool hasNewMessages_ = false;
  ChatSubscription subscription_{[this](const ChatPlayerData& sender, const std::string& message, Clock::time_point time) { OnMessageReceived(sender, message, time); },
                                 [this](const ChatPlayerData& sender, int emojiId, Clock::time_point time) { OnEmojiReceived(sender, emojiId, time); }};
  // Oldest first.
  std::vector<engine::Ref<engine::GameObject>> bubbles_;
  // The bubble the relayout routine works on (a routine keeps its state here, not in its frame).
  engine::Ref<ChatMessage> lastMessage_;
};
