#pragma once

#include "HostedGames.h"
#include "ServerOptions.h"

// The swara game in both its modes, as seka-server hosts it: the game's table templates with the
// configured waits in place of their defaults.
class PokerHostedGames {
 public:
  PokerHostedGames() = delete;

  static HostedGames Make(const GameTimings& timings);
};
