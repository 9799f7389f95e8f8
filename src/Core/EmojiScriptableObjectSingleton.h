#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Core/ScriptableObjectSingleton.h"
#include "engine/Ref.h"
#include "ui/Sprite.h"

// The chat emoji. Emoji numbers come from the network, so any number is accepted: one outside
// the list means emoji 0.
class EmojiScriptableObjectSingleton final : public ScriptableObjectSingleton<EmojiScriptableObjectSingleton> {
 public:
  static constexpr std::string_view kTypeName = "EmojiScriptableObjectSingleton";

  explicit EmojiScriptableObjectSingleton(std::string name = std::string(kTypeName)) : ScriptableObjectSingleton(std::move(name)) {}

  std::vector<engine::Ref<ui::Sprite>> emojies;

  // index when 0 <= index < number of emoji, else 0.
  int ValidateEmojiIndex(int index) const;
  // The emoji at ValidateEmojiIndex(index); nullptr when the list is empty.
  ui::Sprite* GetEmojiSafe(int index) const;
};
