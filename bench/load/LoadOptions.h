#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The command line of seka-load.
struct LoadOptions {
  int tables = 10;
  // Seconds of play before the measurement starts, and measured.
  double warmup = 10;
  double duration = 30;
  // The table server to start; empty: seka-server beside this program's build folder.
  std::string serverBinary;
  double tickRate = 60;
  double turnTime = 20;
  double timeToStartMatch = 5;
  // Short game waits (deal and end animations, swara countdown) instead of the game's own.
  bool fastWaits = false;
  // Connections begun at once while the clients join.
  int joinBatch = 200;
  std::uint64_t seed = 1;
  // Where the store and the server's files go; empty: a new temporary folder, removed after.
  std::string workDirectory;
  bool keep = false;

  static const char* HelpText();
  // On a bad option `message` says why and nothing is returned; for --help the text is in
  // `message` and `exitNow` is set.
  static std::optional<LoadOptions> Parse(int argc, char** argv, std::string& message, bool& exitNow);
};
