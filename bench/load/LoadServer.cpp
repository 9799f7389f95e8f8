#include "LoadServer.h"

#include <signal.h>

#include <chrono>
#include <fstream>

namespace {

// Opening a thousand tables takes a while.
constexpr auto kStartTimeout = std::chrono::seconds(300);
constexpr auto kStopTimeout = std::chrono::seconds(120);

}  // namespace

std::string LoadServer::Start(const LoadOptions& options, const std::string& binary, const std::string& workDirectory,
                              const std::string& storeFile) {
  const std::string config = workDirectory + "/server.json";
  {
    std::ofstream file(config);
    file << "{\"timings\": {\"turnTime\": " << options.turnTime << ", \"timeToStartMatch\": " << options.timeToStartMatch << "}";
    if (options.fastWaits) {
      file << ", \"gameTimings\": {\"defaultAnimationTime\": 0.1, \"gameFinishAnimationTime\": 0.3, \"timeToStartSwaraMatch\": 1}";
    }
    file << "}\n";
    if (!file) return "cannot write " + config;
  }
  logFile_ = workDirectory + "/server.log";
  process_ = std::make_unique<ChildProcess>(binary,
                                            std::vector<std::string>{"--backend", storeFile, "--port", "0", "--listen", "127.0.0.1",
                                                                     "--server-id", kServerId, "--tick-rate", std::to_string(options.tickRate),
                                                                     "--config", config},
                                            logFile_);
  if (!process_->started()) return "cannot start " + binary;
  const auto line = process_->WaitForLine("ready ", kStartTimeout);
  if (!line || !(ready_ = ServerReadyLine::Parse(*line))) return "the server did not get ready (see " + logFile_ + ")";
  return {};
}

bool LoadServer::Stop() {
  if (!process_) return true;
  process_->Signal(SIGTERM);
  const bool stopped = process_->WaitForLine("stopped", kStopTimeout).has_value();
  const auto status = process_->Wait(kStopTimeout);
  return stopped && status == 0;
}
