#pragma once

#include <cstdint>
#include <optional>
#include <random>

#include "PokerBotCommand.h"
#include "PokerBotStrategy.h"
#include "PokerCommandTracker.h"

class PokerTableController;
class PokerTablePlayer;

// Plays a seated user's part through the commands of his own player replica, as a user of the
// real client would: buys in whenever the table waits for his approval, moves on his turn as
// PokerBotStrategy chooses from the allowed moves, and answers a swara join offer. It sends one
// command at a time and waits for its effect before the next; a command whose effect does not
// come within `retryAfter` seconds was chosen on stale state and is chosen again.
class PokerBot {
 public:
  struct Settings {
    std::uint64_t seed = 1;
    // The chips he brings at a buy-in, held to the table's limits (the least when it is 0).
    int buyIn = 0;
    double retryAfter = 2;
    // Before each look at the table once he is free to act, he waits a time drawn evenly up to
    // this many seconds, as a person does; 0: he acts at once.
    double thinkTime = 0;
  };

  // What one update did.
  struct Step {
    std::optional<PokerBotCommand> sent;
    // The command whose effect has just arrived, and the seconds since it was sent.
    std::optional<PokerBotCommand> completed;
    double completedAfter = 0;
    // The command given up on: no effect came within retryAfter.
    std::optional<PokerBotCommand> abandoned;
  };

  explicit PokerBot(Settings settings) : settings_(settings), strategy_(settings.seed), thinking_(settings.seed) {}

  // Looks at the replicas of the player and his table at `now` (seconds of a steady clock) and
  // sends at most one command.
  Step Act(const PokerTablePlayer& player, const PokerTableController& table, double now);
  // While he thinks: when he looks again (Act then); otherwise nothing.
  std::optional<double> thinksUntil() const { return thinksUntil_; }

 private:
  std::optional<PokerBotCommand> Choose(const PokerTablePlayer& player, const PokerTableController& table);
  PokerBotCommand BuyIn(const PokerTablePlayer& player, const PokerTableController& table) const;
  std::optional<PokerBotCommand> SwaraAnswer(const PokerTablePlayer& player, const PokerTableController& table);

  Settings settings_;
  PokerBotStrategy strategy_;
  PokerCommandTracker tracker_;
  // The pending swara he has answered (reset once it is no longer pending).
  bool swaraAnswered_ = false;
  // Think times have a stream of their own, so that they leave the choices as they were.
  std::mt19937_64 thinking_;
  std::optional<double> thinksUntil_;
};
