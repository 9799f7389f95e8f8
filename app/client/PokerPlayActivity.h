#pragma once

#include <cstdint>
#include <optional>

#include "PokerBot.h"
#include "ScriptActivity.h"
#include "engine/Ref.h"

class PokerTablePlayer;

// The script command "play G [SEED]": a PokerBot plays the local player's seat until G whole
// games of the table (started and ended while it plays) are over, printing after each one
//   game-finished N balance B
// with N counted from 1 and B his table money (balance and pending buy-in) as the game's
// settlement left it, even when a stop returned it to his account at once (a settled game
// counts also when the table goes before its end reached this client). It fails when he loses
// his seat.
class PokerPlayActivity final : public ScriptActivity {
 public:
  PokerPlayActivity(engine::Ref<PokerTablePlayer> player, int games, PokerBot::Settings bot)
      : player_(std::move(player)), games_(games), bot_(bot) {}

  State Update(ScriptActivityReport& report) override;

 private:
  engine::Ref<PokerTablePlayer> player_;
  int games_;
  PokerBot bot_;
  int finished_ = 0;
  // The table was seen between games: the next game that starts is a whole one.
  bool seenIdle_ = false;
  bool counting_ = false;
  bool wasPlaying_ = false;
  int settlementsAtStart_ = 0;
  // His table money as the counted game's settlement left it, once it came.
  std::optional<std::int64_t> settledTableMoney_;

  // Counts the game being played when its settlement has come (or it has ended) and prints its line.
  void CountSettledGame(ScriptActivityReport& report);
};
