#pragma once

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "ui/Button.h"

class TablesManager;

// The table server's debug drawing, as widgets of a development scene: the label
// "Server: active" while this process's server runs, and the button "Зупинити гру" while one of
// its tables plays a game; pressing it ends that game (its stakes go back).
class TableDebugControls : public engine::Component {
 public:
  // Scene settings.
  engine::Ref<TablesManager> tablesManager;
  engine::Ref<engine::GameObject> serverLabel;
  engine::Ref<ui::Button> stopGameButton;

  // What the button does: ends the first running game of this process's server tables.
  void StopGame();

 protected:
  void Awake() override;
  void Update() override;

 private:
  class TableController* PlayingTable() const;
};
