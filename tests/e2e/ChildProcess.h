#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

// A child process of a test, with its standard input and output connected to pipes (standard
// error is inherited, so its log shows in the test output, unless it goes to `errorFile`). It is
// killed when the object goes away while it still runs, so a failing test leaves nothing behind.
// In a process group of its own, the terminal's signals (Ctrl-C) reach only its parent, which
// stops it in its own time.
class ChildProcess {
 public:
  ChildProcess(const std::string& executable, const std::vector<std::string>& arguments, const std::string& errorFile = {},
               bool ownProcessGroup = false);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  // The next line of standard output; nullopt at its end or after `timeout`.
  std::optional<std::string> ReadLine(std::chrono::milliseconds timeout);
  // Reads lines until one starts with `prefix` (returned); every line read is kept in lines().
  std::optional<std::string> WaitForLine(const std::string& prefix, std::chrono::milliseconds timeout);
  const std::vector<std::string>& lines() const { return lines_; }
  void WriteLine(const std::string& line);
  void Signal(int signal);
  // The exit status once it has exited (-1 after a signal); nullopt after `timeout`.
  std::optional<int> Wait(std::chrono::milliseconds timeout);
  // Every output line so far, for failure messages.
  std::string Transcript() const;

 private:
  pid_t pid_ = -1;
  int stdinFd_ = -1;
  int stdoutFd_ = -1;
  std::string buffer_;
  std::vector<std::string> lines_;
  std::optional<int> status_;
};

// Runs a command to its end and gives its output; nullopt when it failed.
std::optional<std::string> RunToEnd(const std::string& executable, const std::vector<std::string>& arguments);
