#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "LoadOptions.h"
#include "ServerReadyLine.h"

class LoadBackend;

// One table server of a load run: seka-server started on the run's backend with a
// configuration of the run's timings, listening on a free port of loopback, its log in a file
// of the work folder (each start appends a new one).
class LoadServer {
 public:
  LoadServer(std::string id, std::string binary, std::string workDirectory) : id_(std::move(id)), binary_(std::move(binary)), work_(std::move(workDirectory)) {}

  // "load-1", "load-2", ...
  static std::string IdOf(std::size_t index) { return "load-" + std::to_string(index + 1); }

  // Starts it and waits for its ready line; an error text, or empty.
  std::string Start(const LoadOptions& options, const LoadBackend& backend);
  // Terminates it softly and waits for its exit; false when it did not stop cleanly.
  bool Stop();

  const std::string& id() const { return id_; }
  bool running() const { return process_ != nullptr; }
  const ServerReadyLine& ready() const { return *ready_; }
  pid_t pid() const { return process_ ? process_->pid() : -1; }
  // The log of the latest start.
  const std::string& logFile() const { return logFile_; }
  const std::vector<std::string>& logFiles() const { return logFiles_; }

 private:
  std::string id_;
  std::string binary_;
  std::string work_;
  std::unique_ptr<ChildProcess> process_;
  std::optional<ServerReadyLine> ready_;
  std::string logFile_;
  std::vector<std::string> logFiles_;
};
