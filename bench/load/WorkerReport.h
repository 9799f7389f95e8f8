#pragma once

#include <map>
#include <string>
#include <vector>

#include "LatencyHistogram.h"

// What the workers measured in a window, per server: sent to the coordinator as lines of text
// and added up there.
struct WorkerReport {
  struct ServerFigures {
    LatencyHistogram allMoves;
    // By PokerBotCommand::Kind.
    std::map<int, LatencyHistogram> byMove;
    long games = 0;
  };

  std::vector<ServerFigures> servers;
  // How long a worker's passes over its clients took: all of them, those that stepped every
  // client, and the engine frames among them.
  LatencyHistogram passes;
  LatencyHistogram fullPasses;
  LatencyHistogram frames;
  // Commands given up for want of an answer (and chosen again).
  long retried = 0;
  // Events by name: leaves, drops, reconnections, and what went wrong.
  std::map<std::string, long> events;

  explicit WorkerReport(std::size_t serverCount = 0) : servers(serverCount) {}

  void Merge(const WorkerReport& other);
  // Lines that each begin with "report " (the last is "report end").
  std::vector<std::string> ToLines() const;
  // Takes one of those lines; false when it is not one.
  bool AddLine(const std::string& line);
};
