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
                              const std::vector<std::string>& backendArguments) {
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
  std::vector<std::string> arguments = backendArguments;
  for (const std::string& argument : {std::string("--port"), std::string("0"), std::string("--listen"), std::string("127.0.0.1"),
                                      std::string("--server-id"), std::string(kServerId), std::string("--tick-rate"),
                                      std::to_string(options.tickRate), std::string("--config"), config}) {
    arguments.push_back(argument);
  }
  process_ = std::make_unique<ChildProcess>(binary, arguments, logFile_);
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
