#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The command line of seka-load.
struct LoadOptions {
  int tables = 10;
  // Table servers started on the one backend; table t goes to server t % servers.
  int servers = 1;
  // Processes that run the clients (table t's six players go to worker t % workers); 0: one
  // for every 2,000 clients, at most half the cores.
  int workers = 0;
  // Seconds of play before the measurement starts, and measured (in a soak: its length).
  double warmup = 10;
  double duration = 30;
  // The table server to start; empty: seka-server beside this program's build folder.
  std::string serverBinary;
  double tickRate = 60;
  double turnTime = 20;
  double timeToStartMatch = 5;
  // Short game waits (deal and end animations, swara countdown) instead of the game's own.
  bool fastWaits = false;
  // Connections begun at once while the clients join (per worker).
  int joinBatch = 50;
  std::uint64_t seed = 1;
  // The most a player thinks before he acts, seconds (drawn evenly; 0: he acts at once).
  double thinkTime = 0;
  // Where the store and the server's files go; empty: a new temporary folder, removed after.
  std::string workDirectory;
  bool keep = false;

  // The players first connect and hold while the servers' memory is read, then join: the
  // memory of an idle and of a seated connection.
  bool memory = false;

  // The soak: for `duration` seconds players leave and come back, connections drop and come
  // back, and the servers are restarted in turn; then everything stops and the store and the
  // servers' memory are checked.
  bool soak = false;
  // Per second, over all players; below 0: the default (each player every 10 and 5 minutes).
  double leaveRate = -1;
  double dropRate = -1;
  // Seconds between two server restarts; below 0: the default (each server about twice).
  double restartEvery = -1;

  int clients() const { return tables * 6; }
  int workerCount() const;

  static const char* HelpText();
  // On a bad option `message` says why and nothing is returned; for --help the text is in
  // `message` and `exitNow` is set.
  static std::optional<LoadOptions> Parse(int argc, char** argv, std::string& message, bool& exitNow);
};
