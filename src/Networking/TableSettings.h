#pragma once

#include <any>
#include <chrono>
#include <string>

#include "Core/TableGameMode.h"
#include "net/Guid.h"

// What a table is opened with: the framework's part, read by TablesManager::CreateTable, and
// the game's own part (blind, buy-in bounds, commission, ...) carried opaquely in
// `gameSettings` for the game's TableController::ApplyGameSettings to read. The server fills it
// from the table's stored record; the timings without a stored field have defaults here.
struct TableSettings {
  net::Guid id;
  TableGameMode mode = TableGameMode::None;
  std::string name;
  int minPlayers = 2;
  int maxPlayers = 6;
  int maxTotalPlayers = 12;
  // Seconds a seated player has to approve his buy-in.
  int timeToJoin = 30;
  // Seconds of one turn.
  double turnTime = 20;
  // Seconds a user may stay off-game before he is removed.
  double maxInactiveTime = 300;
  // UTC moment at which the table terminates.
  std::chrono::system_clock::time_point terminationTime{};
  // Seconds from enough ready players to the start of a game.
  float timeToStartMatch = 5;
  // The game's own settings, e.g. its stored table record.
  std::any gameSettings;
};
