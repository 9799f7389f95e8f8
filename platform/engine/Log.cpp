/*
 * Formats and distributes log lines through one process-wide state guarded by a single mutex. A
 * write goes first to stderr, if enabled and severe enough, and then to each registered sink.
 * LogCapture is itself such a sink: it registers on construction, stores entries under its own
 * mutex and unregisters on destruction.
 */
#include "engine/Log.h"

#include <cstdio>
#include <map>

namespace engine {

namespace {

struct LogState {
  std::mutex mutex;
  std::map<int, Log::Sink> sinks;
  int nextSinkId = 1;
  bool stderrEnabled = true;
  LogLevel stderrLevel = LogLevel::Info;
};

// Built on first use, so logging from another file's static initializer still finds a constructed
// state.
LogState& State() {
  static LogState state;
  return state;
}

}  // namespace

const char* LogLevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Info:
      return "Info";
    case LogLevel::Warning:
      return "Warning";
    case LogLevel::Error:
      return "Error";
  }
  return "Info";
}

// The mutex stays held while sinks run and is not recursive, so a sink must not write to the log
// or add or remove sinks.
void Log::Write(LogLevel level, std::string_view message) {
  LogState& state = State();
  std::lock_guard lock(state.mutex);
  LogEntry entry{level, std::string(message)};
  // Relies on LogLevel being declared in rising severity: at Warning, an Info line compares lower
  // and is skipped.
  if (state.stderrEnabled && level >= state.stderrLevel) {
    // The explicit length is needed because a string_view need not end in a null character.
    std::fprintf(stderr, "[%s] %.*s\n", LogLevelName(level), static_cast<int>(message.size()), message.data());
  }
  // Ids only grow and the map is ordered by id, so sinks run in the order they were added.
  for (auto& [id, sink] : state.sinks) sink(entry);
}

void Log::SetStderrLevel(LogLevel level) {
  std::lock_guard lock(State().mutex);
  State().stderrLevel = level;
}

void Log::SetStderrEnabled(bool enabled) {
  std::lock_guard lock(State().mutex);
  State().stderrEnabled = enabled;
}

int Log::AddSink(Sink sink) {
  std::lock_guard lock(State().mutex);
  int id = State().nextSinkId++;
  State().sinks.emplace(id, std::move(sink));
  return id;
}

void Log::RemoveSink(int id) {
  std::lock_guard lock(State().mutex);
  State().sinks.erase(id);
}

// sinkId_ is declared last, so mutex_ and entries_ already exist when the sink is registered and
// another thread may call it.
LogCapture::LogCapture()
    : sinkId_(Log::AddSink([this](const LogEntry& entry) {
        std::lock_guard lock(mutex_);
        entries_.push_back(entry);
      })) {}

// RemoveSink waits for the log mutex, so a write in progress finishes with this object before its
// members go away.
LogCapture::~LogCapture() { Log::RemoveSink(sinkId_); }

std::vector<LogEntry> LogCapture::entries() const {
  std::lock_guard lock(mutex_);
  return entries_;
}

bool LogCapture::Contains(std::string_view text, LogLevel level) const {
  std::lock_guard lock(mutex_);
  for (const auto& entry : entries_) {
    if (entry.level == level && entry.message.find(text) != std::string::npos) return true;
  }
  return false;
}

// Takes no lock here, because Count locks the same non-recursive mutex.
bool LogCapture::Contains(std::string_view text) const { return Count(text) > 0; }

std::size_t LogCapture::Count(std::string_view text) const {
  std::lock_guard lock(mutex_);
  std::size_t count = 0;
  for (const auto& entry : entries_) {
    if (entry.message.find(text) != std::string::npos) ++count;
  }
  return count;
}

void LogCapture::Clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
}

}  // namespace engine
