#pragma once

#include <memory>
#include <optional>
#include <string>

#include "ChildProcess.h"
#include "LoadOptions.h"
#include "ServerReadyLine.h"

// The table server of a load run: seka-server started against the run's backend service with a configuration
// of the run's timings, listening on a free port of loopback, its log in a file.
class LoadServer {
 public:
  static constexpr const char* kServerId = "load-1";

  // Starts it and waits for its ready line; an error text, or empty.
  // `backendArguments` name the run's backend service and the server's credential file.
  std::string Start(const LoadOptions& options, const std::string& binary, const std::string& workDirectory,
                    const std::vector<std::string>& backendArguments);
  // Terminates it softly and waits for its exit; false when it did not stop cleanly.
  bool Stop();

  const ServerReadyLine& ready() const { return *ready_; }
  pid_t pid() const { return process_ ? process_->pid() : -1; }
  const std::string& logFile() const { return logFile_; }

 private:
  std::unique_ptr<ChildProcess> process_;
  std::optional<ServerReadyLine> ready_;
  std::string logFile_;
};
