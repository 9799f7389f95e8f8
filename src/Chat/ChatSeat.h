#pragma once

#include <cstdint>
#include <string_view>

// What a seat of the table view shows of the chat: the bubbles of the player bound to it. The
// seat view implements it; SeatChatBubbles routes the bound player's items to it.
class ChatSeat {
 public:
  virtual ~ChatSeat() = default;

  // The network id of the bound player's object; 0 while no player is bound.
  virtual std::uint32_t BoundPlayerNetId() const = 0;
  virtual void ShowSentMessage(std::string_view message) = 0;
  virtual void ShowEmoji(int emojiId) = 0;
};
