#pragma once

#include <string>

#include "Client/Poker/ClientTableLink.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "ui/Text.h"

class PokerTableController;

// The status line of the table: each frame it tells what the table is doing (a game running,
// dealing, waiting for the dealer, the countdown to the next game, waiting for players, not
// enough players), shows the pending-swara mark and whether the local player takes part.
// Its own object is the panel: hidden until the local player's object has started.
class PokerGeneralGUI : public engine::Component {
 public:
  engine::Ref<ui::Text> gameStatusText;
  engine::Ref<engine::GameObject> swaraImage;
  engine::Ref<engine::GameObject> swaraParticipationMark;

  void Show();
  void Hide();
  void UpdateGUI();

  // The status text of `table` at `now` (network clock) with the table view's deal flag.
  static std::string StatusText(const PokerTableController& table, double now, bool playingGiveAnimation);

 protected:
  void Awake() override;
  void Update() override { UpdateGUI(); }
  void OnDestroy() override { table_.Release(); }

 private:
  void SetTableController();

  ClientTableLink table_;
};
