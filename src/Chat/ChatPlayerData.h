#pragma once

#include <cstdint>
#include <string>

#include "engine/Ref.h"
#include "ui/Sprite.h"

// A chat sender as one client saw him at his first item: every field is set once, here.
class ChatPlayerData {
 public:
  ChatPlayerData(bool isLocalPlayer, std::uint32_t netId, std::string nickname, int avatar);

  // The sender's player object is this client's own.
  const bool isLocalPlayer;
  // Network id of the sender's player object; the seat views match a record to a seat by it.
  const std::uint32_t netId;
  const std::string nickname;
  const int avatar;
  // The avatar picture (avatar 0 for a number outside the list); absent without avatars.
  const engine::Ref<ui::Sprite> avatarSprite;
};
