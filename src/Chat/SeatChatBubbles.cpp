/*
 * Filters the client's chat down to one seat. Awake starts the subscription and OnDestroy ends it,
 * which matters because its handlers capture this object.
 */
#include "Chat/SeatChatBubbles.h"

#include "Chat/ChatSeat.h"

void SeatChatBubbles::Awake() { subscription_.WaitForChat(); }

void SeatChatBubbles::OnDestroy() { subscription_.End(); }

void SeatChatBubbles::OnMessageReceived(const ChatPlayerData& sender, const std::string& message) {
  if (IsBoundSender(sender)) seat->ShowSentMessage(message);
}

void SeatChatBubbles::OnEmojiReceived(const ChatPlayerData& sender, int emojiId) {
  if (IsBoundSender(sender)) seat->ShowEmoji(emojiId);
}

bool SeatChatBubbles::IsBoundSender(const ChatPlayerData& sender) const {
  if (seat == nullptr) return false;
  // Net id 0 means nobody is bound; without the test for it, a sender whose id is 0 would match an
  // empty seat.
  const std::uint32_t bound = seat->BoundPlayerNetId();
  return bound != 0 && bound == sender.netId;
}
