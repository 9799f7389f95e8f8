/*
 * Spawns a program with pipes on its standard input and output and follows it under time limits.
 * Output gathers in buffer_, from which ReadLine cuts whole lines and records them in lines_;
 * WaitForLine and RunToEnd are built on it. status_ is set once the child has been reaped, and
 * from then on its pid is neither signalled nor waited for.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

extern char** environ;

ChildProcess::ChildProcess(const std::string& executable, const std::vector<std::string>& arguments, const std::string& errorFile,
                           bool ownProcessGroup) {
  // Close-on-exec keeps the pipe ends out of other programs the parent starts; the copies that
  // adddup2 makes on the child's standard streams do stay open.
  int input[2];
  int output[2];
  if (::pipe2(input, O_CLOEXEC) != 0) return;
  if (::pipe2(output, O_CLOEXEC) != 0) {
    ::close(input[0]);
    ::close(input[1]);
    // pid_ is still -1 on these early returns, so started() tells the caller of the failure.
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
  if (!errorFile.empty()) posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Nothing else of the parent: an inherited socket would stay open after the parent closed it.
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  if (ownProcessGroup) {
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
  }
  std::vector<std::string> words{executable};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // argv points into the strings of `words`, which must therefore stay unchanged until the spawn.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  if (::posix_spawn(&pid_, executable.c_str(), &actions, &attributes, argv.data(), environ) != 0) pid_ = -1;
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  ::close(input[0]);
  ::close(output[1]);
  // The parent keeps only its own two ends. If it still held the child's output end, reading would
  // never reach the end of the output.
  stdinFd_ = input[1];
  stdoutFd_ = output[0];
}

ChildProcess::~ChildProcess() {
  // A reaped pid may already belong to another process, so only a child without a status is
  // killed; the wait after it leaves no zombie.
  if (pid_ > 0 && !status_) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  if (stdinFd_ >= 0) ::close(stdinFd_);
  if (stdoutFd_ >= 0) ::close(stdoutFd_);
}

std::optional<std::string> ChildProcess::ReadLine(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    // Looks in the buffer before the clock: after a chunk "a\nb\nc" the next two calls return a
    // and b without reading, and c waits for its newline.
    if (const auto end = buffer_.find('\n'); end != std::string::npos) {
      std::string line = buffer_.substr(0, end);
      buffer_.erase(0, end + 1);
      lines_.push_back(line);
      return line;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || stdoutFd_ < 0) return std::nullopt;
    pollfd ready{stdoutFd_, POLLIN, 0};
    // A timeout or an interrupted poll goes back to the top, where the deadline decides.
    if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
    char chunk[4096];
    const ssize_t count = ::read(stdoutFd_, chunk, sizeof chunk);
    if (count <= 0) return std::nullopt;  // the output has ended
    buffer_.append(chunk, static_cast<std::size_t>(count));
  }
}

std::optional<std::string> ChildProcess::WaitForLine(const std::string& prefix, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    // Passes on only the time left, so a talkative child can't stretch the overall limit.
    const auto line = ReadLine(left);
    if (!line) return std::nullopt;
    if (line->rfind(prefix, 0) == 0) return line;
  }
}

void ChildProcess::WriteLine(const std::string& line) {
  const std::string text = line + "\n";
  if (stdinFd_ >= 0) [[maybe_unused]] const ssize_t written = ::write(stdinFd_, text.data(), text.size());
}

void ChildProcess::Signal(int signal) {
  if (pid_ > 0 && !status_) ::kill(pid_, signal);
}

std::optional<int> ChildProcess::Wait(std::chrono::milliseconds timeout) {
  if (status_ || pid_ <= 0) return status_;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      // An exit with 3 gives 3, while death by a signal gives -1. Keeping the result lets later
      // calls return it without another waitpid.
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      return status_;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return std::nullopt;
}

std::string ChildProcess::Transcript() const {
  std::string text;
  for (const std::string& line : lines_) text += line + "\n";
  // Adds the unfinished last line, which ReadLine never returns.
  return text + buffer_;
}

std::optional<std::string> RunToEnd(const std::string& executable, const std::vector<std::string>& arguments) {
  ChildProcess process(executable, arguments);
  if (!process.started()) return std::nullopt;
  std::string output;
  while (auto line = process.ReadLine(std::chrono::seconds(30))) output += *line + "\n";
  // Waits only after draining the output, since a child blocked on a full pipe would not exit. The
  // 30 seconds apply to each line and then again to the exit.
  const auto status = process.Wait(std::chrono::seconds(30));
  if (!status || *status != 0) return std::nullopt;
  return output;
}
