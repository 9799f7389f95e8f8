#pragma once

#include <chrono>
#include <string>

#include "Chat/ChatManager.h"
#include "Chat/ChatSubscription.h"
#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Ref.h"

class ChatSeat;

// Puts the chat items of a seat's player over his seat: it listens to this client's chat from
// its creation (once the chat is known) and hands each item whose sender is the player bound
// to `seat` to it; items of anybody else, and every item while no player is bound, are
// ignored. At its destruction it leaves no handler behind on the chat.
class SeatChatBubbles : public engine::Component {
 public:
  // Scene value, set before creation: the seat view, a component of this same object.
  ChatSeat* seat = nullptr;

  ChatManager* chatManager() const { return subscription_.chat(); }

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  void OnMessageReceived(const ChatPlayerData& sender, const std::string& message);
  void OnEmojiReceived(const ChatPlayerData& sender, int emojiId);
  bool IsBoundSender(const ChatPlayerData& sender) const;

  ChatSubscription subscription_{[this](const ChatPlayerData& sender, const std::string& message, auto) { OnMessageReceived(sender, message); },
                                 [this](const ChatPlayerData& sender, int emojiId, auto) { OnEmojiReceived(sender, emojiId); }};
};
