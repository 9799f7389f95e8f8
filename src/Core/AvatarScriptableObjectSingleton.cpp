/*
 * Passes the avatars list and the index unchanged to SpriteListLookup, which applies the range
 * rule for both methods.
 */
#include "Core/AvatarScriptableObjectSingleton.h"

#include "Core/SpriteListLookup.h"

int AvatarScriptableObjectSingleton::ValidateAvatarIndex(int index) const { return SpriteListLookup::ValidateIndex(avatars, index); }

ui::Sprite* AvatarScriptableObjectSingleton::GetAvatarSafe(int index) const { return SpriteListLookup::GetSafe(avatars, index); }
