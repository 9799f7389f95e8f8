#pragma once

#include "Core/TableGameMode.h"
#include "engine/Component.h"
#include "engine/Ref.h"
#include "ui/Text.h"

// A label that shows a game mode's display name ("Сека 36", "Сека 21").
class GameModeText : public engine::Component {
 public:
  TableGameMode tableGameMode = TableGameMode::None;
  // The first label on this object or below it unless set.
  engine::Ref<ui::Text> gameModeText;

 protected:
  void Awake() override;
};
