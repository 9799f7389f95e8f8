/*
 * Runs a server as a child process: Start writes its configuration, launches the binary and blocks
 * until the ready line is parsed; Stop signals it and blocks until it exits. The process pointer
 * doubles as the running flag, so a failed launch or a missing ready line resets it.
 */
#include "LoadServer.h"

#include <signal.h>

#include <chrono>
#include <fstream>

#include "LoadBackend.h"

namespace {

// Opening a thousand tables takes a while.
constexpr auto kStartTimeout = std::chrono::seconds(300);
constexpr auto kStopTimeout = std::chrono::seconds(120);

}  // namespace

std::string LoadServer::Start(const LoadOptions& options, const LoadBackend& backend) {
  const std::string config = work_ + "/" + id_ + ".json";
  {
    // The enclosing block closes, and so flushes, the file before the server is launched with its
    // path.
    std::ofstream file(config);
    file << "{\"timings\": {\"turnTime\": " << options.turnTime << ", \"timeToStartMatch\": " << options.timeToStartMatch << "}";
    if (options.fastWaits) {
      file << ", \"gameTimings\": {\"defaultAnimationTime\": 0.1, \"gameFinishAnimationTime\": 0.3, \"timeToStartSwaraMatch\": 1}";
    }
    file << "}\n";
    if (!file) return "cannot write " + config;
  }
  // Numbered by start: load-1.1.log first, load-1.2.log after a restart.
  logFile_ = work_ + "/" + id_ + "." + std::to_string(logFiles_.size() + 1) + ".log";
  logFiles_.push_back(logFile_);
  std::vector<std::string> arguments = backend.ServerArguments();
  const std::vector<std::string> own{"--port", "0", "--listen", "127.0.0.1", "--server-id", id_, "--tick-rate", std::to_string(options.tickRate),
                                     "--config", config};
  arguments.insert(arguments.end(), own.begin(), own.end());
  process_ = std::make_unique<ChildProcess>(binary_, arguments, logFile_, /*ownProcessGroup=*/true);
  if (!process_->started()) {
    process_.reset();
    return "cannot start " + binary_;
  }
  const auto line = process_->WaitForLine("ready ", kStartTimeout);
  if (!line || !(ready_ = ServerReadyLine::Parse(*line))) {
    process_.reset();
    return "server " + id_ + " did not get ready (see " + logFile_ + ")";
  }
  return {};
}

bool LoadServer::Stop() {
  if (!process_) return true;
  process_->Signal(SIGTERM);
  const bool stopped = process_->WaitForLine("stopped", kStopTimeout).has_value();
  const auto status = process_->Wait(kStopTimeout);
  process_.reset();
  // Both are required: a server that printed "stopped" but exited with 1 counts as not cleanly
  // stopped.
  return stopped && status == 0;
}
