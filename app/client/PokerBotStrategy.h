#pragma once

#include <cstdint>

#include "Core/PokerMoves.h"
#include "PokerBotCommand.h"
#include "engine/Random.h"

// How a simple scripted player chooses, from what his turn allows: he views his cards now and
// then, matches (or dark-checks) mostly, raises a little within the allowed range sometimes and
// falls sometimes; offered a swara join, he takes it more often than not. The same seed makes
// the same choices.
class PokerBotStrategy {
 public:
  // What the turn allows (the owner-only hand data of the player) and the table's blind.
  struct Turn {
    PokerMoves moves = PokerMoves::None;
    int minRaise = 0;
    int maxRaise = 0;
    int blind = 0;
  };

  explicit PokerBotStrategy(std::uint64_t seed) : random_(seed) {}

  // A move among `turn.moves` (a raise within [minRaise, maxRaise]); Fall when nothing else
  // is allowed.
  PokerBotCommand ChooseMove(const Turn& turn);
  bool JoinsSwara();

 private:
  // A raise amount: the least, or a little more, never above the most.
  int RaiseAmount(const Turn& turn);
  // True `percent` times in a hundred.
  bool Chance(std::uint32_t percent);

  engine::SeededRandomSource random_;
};
