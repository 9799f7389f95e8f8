#pragma once

#include <string>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Ref.h"
#include "ui/HorizontalLayoutGroup.h"
#include "ui/Image.h"
#include "ui/Text.h"
#include "ui/VerticalLayoutGroup.h"

// One entry of a match's history, shown like a chat message: the sender's name and avatar, the
// text in a coloured box; the user's own entries sit on the other side.
class MatchHistoryEntryGUI : public engine::Component {
 public:
  engine::Ref<ui::HorizontalLayoutGroup> horizontalLayoutGroup;
  engine::Ref<ui::VerticalLayoutGroup> verticalLayoutGroup;
  engine::Ref<ui::Text> playerNameText;
  engine::Ref<ui::Text> actionText;
  engine::Ref<ui::Image> messageBoxImage;
  engine::Ref<ui::Image> avatarImage;
  // Shown instead of the user's own nickname.
  std::string localPlayerShowName;

  // avatarIndex -1 shows no avatar; an index outside the avatar list shows avatar 0.
  void Show(const std::string& player, const std::string& action, int avatarIndex, engine::Color messageBoxColor, bool isLocalPlayer);
};
