#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "LoadOptions.h"
#include "LoadReport.h"
#include "ProcessSampler.h"
#include "WorkerProcess.h"

class FramePump;
class LoadBackend;
class LoadServer;
class LoadStore;

// One run of the load driver, as its coordinator, against servers it has started: hands the
// tables to worker processes (all six players of a table to one), waits for them to join,
// lets them play through the warm-up, measures for the set duration and prints the figures.
// The soak also restarts the servers in turn, brings every player back at the end, stops
// everything and checks the chips in the store and the servers' memory. A signal (counted in
// `signals`) ends the joining or the play early: the figures so far are reported, the workers
// stopped, and the run fails.
class LoadRun {
 public:
  LoadRun(const LoadOptions& options, FramePump& pump, const LoadBackend& backend, LoadStore& store, std::vector<LoadServer>& servers,
          std::string selfBinary, std::string workDirectory, const std::atomic<int>& signals);
  ~LoadRun();

  // The exit code: 0 when every player played to the end (and, in a soak, every check held).
  int Run();

 private:
  // A server's resident memory after its warm-up and at the end, with the games it had
  // finished at each (one life: since its last start).
  struct ServerLife {
    ProcessSampler sampler{-1};
    double startedAt = 0;
    int restarts = 0;
    std::optional<std::int64_t> baseline;
    long gamesAtBaseline = 0;
  };

  std::string StartWorkers();
  // The worker's next line that begins with `prefix`; nothing after `timeout` or a signal.
  std::optional<std::string> WaitFor(WorkerProcess& worker, const std::string& prefix, std::chrono::milliseconds timeout);
  // True once a signal came (told once).
  bool Interrupted();
  bool AwaitJoined();
  // The players connect and hold, then join: the servers' memory at each step.
  bool JoinMeasuringMemory();
  // Every server's resident memory now (0 where it cannot be read).
  std::vector<std::int64_t> ServerMemory() const;
  // Plays for `seconds`: takes the workers' lines, samples every second, prints progress and,
  // in a soak, restarts the servers when due.
  bool Play(double seconds, bool restarts);
  bool RestartServer(std::size_t index);
  bool Settle();
  void TakeBaselines(double now, bool force);
  void Sample();
  long GamesOf(std::size_t server) const;
  int Seated() const;
  void Broadcast(const std::string& command);
  std::optional<WorkerReport> Collect();
  void StopWorkers();
  bool CheckMemory() const;
  LoadReport MakeReport(double seconds, const WorkerReport& measured) const;
  double Now() const;

  const LoadOptions& options_;
  FramePump& pump_;
  const LoadBackend& backend_;
  LoadStore& store_;
  std::vector<LoadServer>& servers_;
  std::string selfBinary_;
  std::string work_;
  std::vector<std::unique_ptr<WorkerProcess>> workers_;
  std::vector<ProcessSampler> workerSamplers_;
  std::vector<int> workerPlayers_;
  ProcessSampler coordinator_;
  std::vector<ServerLife> lives_;
  double soakStart_ = 0;
  double nextRestart_ = 0;
  std::size_t restartNext_ = 0;
  int restarts_ = 0;
  bool failedServer_ = false;
  const std::atomic<int>& signals_;
  bool interruptionTold_ = false;
};
