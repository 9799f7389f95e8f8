#pragma once

#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "WorkerReport.h"

// The coordinator's side of one worker process (seka-load --worker PLAN): its commands, and
// its lines read as they come (the latest status is kept; the others are returned).
class WorkerProcess {
 public:
  struct Status {
    int seated = 0;
    int away = 0;
    int failed = 0;
    // Moves measured in the window so far.
    long moves = 0;
    // Games finished at each server since the start.
    std::vector<long> games;
  };

  WorkerProcess(std::size_t index, const std::string& binary, const std::string& planFile, const std::string& logFile);

  bool started() const { return process_.started(); }
  pid_t pid() const { return process_.pid(); }
  std::size_t index() const { return index_; }
  const Status& status() const { return status_; }
  const std::string& logFile() const { return logFile_; }

  void Send(const std::string& command) { process_.WriteLine(command); }
  // Takes the lines that have arrived, waiting at most `wait` for the first: the status, and
  // the others for WaitFor.
  void Drain(std::chrono::milliseconds wait);
  // Reads until a line that begins with `prefix` (the lines on the way are passed over).
  std::optional<std::string> WaitFor(const std::string& prefix, std::chrono::milliseconds timeout);
  // Asks for the window's figures and reads them.
  std::optional<WorkerReport> Report(std::chrono::milliseconds timeout);
  std::optional<int> Wait(std::chrono::milliseconds timeout) { return process_.Wait(timeout); }

 private:
  // Takes a status line; false for any other.
  bool TakeStatus(const std::string& line);

  std::size_t index_;
  std::string logFile_;
  ChildProcess process_;
  Status status_;
  std::deque<std::string> held_;
};
