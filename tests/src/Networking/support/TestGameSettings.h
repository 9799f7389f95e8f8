#pragma once

// The test game's own part of a table's settings (TableSettings::gameSettings).
struct TestGameSettings {
  // Least table money a player needs to take part, and the stake of every game.
  int minBuyIn = 100;
  int stake = 10;
  // What an automatic re-approval buys in, when the player's money is short.
  int autoBuyIn = 100;
};
