/*
 * Builds a sender's record and looks up his avatar sprite once, at construction.
 */
#include "Chat/ChatPlayerData.h"

#include "Core/AvatarScriptableObjectSingleton.h"

namespace {

ui::Sprite* AvatarOf(int avatar) {
  const AvatarScriptableObjectSingleton* avatars = AvatarScriptableObjectSingleton::Instance();
  return avatars == nullptr ? nullptr : avatars->GetAvatarSafe(avatar);
}

}  // namespace

// Inside the initializers the plain names mean the parameters, so the sprite lookup does not
// depend on member order.
ChatPlayerData::ChatPlayerData(bool isLocalPlayer, std::uint32_t netId, std::string nickname, int avatar)
    : isLocalPlayer(isLocalPlayer), netId(netId), nickname(std::move(nickname)), avatar(avatar), avatarSprite(AvatarOf(avatar)) {}
