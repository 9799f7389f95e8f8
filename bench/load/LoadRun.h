#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "LatencyStats.h"
#include "LoadClient.h"
#include "LoadOptions.h"
#include "PokerBotCommand.h"

class FramePump;
class LoadServer;
class LoadStore;
class ProcessSampler;
namespace net {
class TlsClientGroup;
}

// One run of the load driver against a started server: joins six clients to every table in
// batches, lets them play through the warm-up, measures for the set duration and prints the
// figures. Every client is polled and stepped once per loop, in this one thread.
class LoadRun {
 public:
  LoadRun(const LoadOptions& options, FramePump& pump, const LoadServer& server, const LoadStore& store);
  ~LoadRun();

  // The exit code: 0 when every client played to the end.
  int Run();

 private:
  // What the measured window collected.
  struct Window {
    std::map<PokerBotCommand::Kind, LatencyStats> byMove;
    LatencyStats allMoves;
    long retried = 0;
    long gamesFinished = 0;
  };

  void Join();
  // One loop over every client.
  void Loop();
  void Record(std::size_t client, const PokerBot::Step& step);
  void PrintReport(double measuredSeconds, const ProcessSampler& server, const ProcessSampler& driver) const;
  void PrintProgress(double now) const;
  int SeatedCount() const;
  double Now() const;

  const LoadOptions& options_;
  FramePump& pump_;
  const LoadServer& server_;
  const LoadStore& store_;
  std::shared_ptr<net::TlsClientGroup> group_;
  std::vector<std::unique_ptr<LoadClient>> clients_;
  // Per client: the table was playing at the last loop (counted at the table's seat 0).
  std::vector<bool> wasPlaying_;
  Window window_;
  double joinSeconds_ = 0;
  // Where the driver's loops spent their time (seconds) in the measured window.
  struct LoopTimes {
    double poll = 0;
    double act = 0;
    double frame = 0;
    long loops = 0;
  };
  LoopTimes loopTimes_;
  double nextFrame_ = 0;
};
