/*
 * Passes the emoji list to SpriteListLookup for both calls, so the index rule is kept in one
 * place.
 */
#include "Core/EmojiScriptableObjectSingleton.h"

#include "Core/SpriteListLookup.h"

int EmojiScriptableObjectSingleton::ValidateEmojiIndex(int index) const { return SpriteListLookup::ValidateIndex(emojies, index); }

ui::Sprite* EmojiScriptableObjectSingleton::GetEmojiSafe(int index) const { return SpriteListLookup::GetSafe(emojies, index); }
