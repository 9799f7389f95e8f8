#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What one worker process of the driver plays: the servers' addresses, its players (each with
// his server, table, seat and ID token) and how they behave. The coordinator writes it to a
// file only its user may read (it holds the tokens); the worker reads and removes it.
struct LoadPlan {
  struct Server {
    int port = 0;
    std::string cert;
  };
  struct Player {
    std::size_t server = 0;
    std::size_t table = 0;  // the run's table index
    std::string tableId;
    int seat = 0;
    std::uint64_t seed = 0;
    std::string idToken;
  };

  int buyIn = 1000;
  // The players' think time before they act (the most, in seconds).
  double thinkTime = 0;
  int joinBatch = 50;
  std::uint64_t seed = 1;
  // The soak: players and connections churn; a client that loses its seat or its connection
  // takes it again instead of failing the run.
  bool soak = false;
  // The players first connect and hold (the coordinator reads the servers' memory), and join
  // on the command "join".
  bool idleFirst = false;
  // Per second, for this worker's players.
  double leaveRate = 0;
  double dropRate = 0;
  std::vector<Server> servers;
  std::vector<Player> players;

  // An error text, or empty.
  std::string Write(const std::string& file) const;
  static std::optional<LoadPlan> Read(const std::string& file, std::string& error);
};
