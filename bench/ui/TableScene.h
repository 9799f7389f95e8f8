#pragma once

#include <vector>

#include "engine/Runtime.h"
#include "ui/Canvas.h"
#include "ui/Text.h"

namespace uibench {

// A table-like tree: the table artwork, nine seats (avatar, nickname, balance, three cards in a
// row, a countdown bar, a bet chip with its number) and the bank chip with a status line.
struct TableScene {
  ui::Canvas* canvas = nullptr;
  std::vector<ui::Text*> balances;
  ui::Text* status = nullptr;

  // Needs the game content generated into the runtime's resources.
  static TableScene Build(engine::Runtime& runtime);
  // Changes what a frame of play changes: a countdown and a balance.
  void Tick(int frame);
};

}  // namespace uibench
