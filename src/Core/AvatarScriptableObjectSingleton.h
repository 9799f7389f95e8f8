#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Core/ScriptableObjectSingleton.h"
#include "engine/Ref.h"
#include "ui/Sprite.h"

// The avatars users pick from. Avatar numbers come from the network and the backend, so any
// number is accepted: one outside the list means avatar 0.
class AvatarScriptableObjectSingleton final : public ScriptableObjectSingleton<AvatarScriptableObjectSingleton> {
 public:
  static constexpr std::string_view kTypeName = "AvatarScriptableObjectSingleton";

  explicit AvatarScriptableObjectSingleton(std::string name = std::string(kTypeName)) : ScriptableObjectSingleton(std::move(name)) {}

  std::vector<engine::Ref<ui::Sprite>> avatars;

  // index when 0 <= index < number of avatars, else 0.
  int ValidateAvatarIndex(int index) const;
  // The avatar at ValidateAvatarIndex(index); nullptr when the list is empty.
  ui::Sprite* GetAvatarSafe(int index) const;
};
