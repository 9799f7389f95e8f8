#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

const char* LogLevelName(LogLevel level);

struct LogEntry {
  LogLevel level;
  std::string message;
};

// The engine log: every line goes to the registered sinks (stderr by default). Safe to call
// from any thread; sinks are called under a lock, one line at a time.
class Log {
 public:
  using Sink = std::function<void(const LogEntry&)>;

  static void Info(std::string_view message) { Write(LogLevel::Info, message); }
  static void Warning(std::string_view message) { Write(LogLevel::Warning, message); }
  static void Error(std::string_view message) { Write(LogLevel::Error, message); }
  static void Write(LogLevel level, std::string_view message);

  // Lines below this level are not written to stderr (sinks still get them).
  static void SetStderrLevel(LogLevel level);
  static void SetStderrEnabled(bool enabled);

  static int AddSink(Sink sink);
  static void RemoveSink(int id);
};

// Records every log line while it lives; tests read what was logged.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<LogEntry> entries() const;
  // True when some line of this level contains `text`.
  bool Contains(std::string_view text, LogLevel level) const;
  bool Contains(std::string_view text) const;
  std::size_t Count(std::string_view text) const;
  void Clear();

 private:
  mutable std::mutex mutex_;
  std::vector<LogEntry> entries_;
  int sinkId_;
};

}  // namespace engine
