#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <queue>
#include <random>
#include <string>
#include <vector>

#include "LineInput.h"
#include "LoadPlan.h"
#include "LoadSeat.h"
#include "WorkerReport.h"

class FramePump;
namespace net {
class TlsClientGroup;
}

// A worker process of the load driver: plays the players of its plan from one thread and
// answers the coordinator's commands on its standard input with lines on its standard output.
// It sleeps until a socket is ready, then polls every client and steps only those that
// received something, so a pass over thousands of idle clients costs little and what it adds
// to a measured time is one pass at most; every tenth of a second a pass steps every client
// (retries, churn, reconnections, commands, status).
//
// Commands: join (players who connected and held go on), measure (a new window; in a soak the churn starts), settle (the churn stops and
// every player comes back), report (the window's figures), server-down S, server S PORT CERT
// (a restarted server's new address), stop.
// Lines: connected ... (holding), joined ..., status ..., settled, report ..., stopped.
class LoadWorker {
 public:
  LoadWorker(LoadPlan plan, FramePump& pump);
  ~LoadWorker();
  LoadWorker(const LoadWorker&) = delete;
  LoadWorker& operator=(const LoadWorker&) = delete;

  int Run();

 private:
  struct TableWatch {
    std::vector<std::size_t> seats;
    // The seat whose replica of the table counts its games.
    std::size_t observer = 0;
    bool observed = false;
    bool wasPlaying = false;
  };
  struct ServerState {
    LoadPlan::Server address;
    int generation = 0;
    bool up = true;
  };

  void Join();
  // Cycles until `done` holds; false after `seconds` or once told to stop.
  bool CycleUntil(const std::function<bool()>& done, double seconds);
  // Waits for a socket (or the next full pass), then passes over the clients.
  void Cycle();
  void Step(std::size_t seat, double now);
  // Steps the thinking players whose time has come.
  void Wake();
  void Record(std::size_t seat, const PokerBot::Step& step);
  void Lost(std::size_t seat, double now);
  void Chores(double now);
  void Churn(double now);
  void Reconnect(double now);
  void WatchTables();
  void HandleCommand(const std::string& line, double now);
  void PrintStatus() const;
  void PrintReport() const;
  bool AllSeated() const;
  double Now() const;
  double Uniform(double low, double high);
  // Seconds until the next event of a stream at `rate` a second (none at 0).
  double Exponential(double rate);
  // A seat that plays now, picked at random; npos when none was found.
  std::size_t RandomSeated();

  LoadPlan plan_;
  FramePump& pump_;
  std::shared_ptr<net::TlsClientGroup> group_;
  std::vector<LoadSeat> seats_;
  std::vector<std::size_t> tableOfSeat_;
  std::vector<TableWatch> tables_;
  std::vector<ServerState> servers_;
  std::vector<bool> failed_;
  // Thinking players to step at a time of their own: (when, seat), and when each is due.
  std::priority_queue<std::pair<double, std::size_t>, std::vector<std::pair<double, std::size_t>>, std::greater<>> wakes_;
  std::vector<double> wakeAt_;
  LineInput input_;
  std::mt19937_64 random_;
  WorkerReport window_;
  std::vector<long> games_;
  bool joined_ = false;
  bool released_ = false;
  bool measuring_ = false;
  bool churning_ = false;
  bool settling_ = false;
  bool settledSaid_ = false;
  bool stopping_ = false;
  double nextFull_ = 0;
  double nextFrame_ = 0;
  double nextStatus_ = 0;
  double nextLeave_ = 0;
  double nextDrop_ = 0;
  double reconnectBudget_ = 0;
  double lastChores_ = 0;
};
