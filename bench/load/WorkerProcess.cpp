/*
 * Sorts the lines a worker prints into its latest status and everything else. Drain queues the
 * other lines, and WaitFor looks through that queue before it reads new output, so an answer that
 * arrived during a Drain is still found. Report sends its command and then collects the answer
 * line by line through WaitFor.
 */
#include "WorkerProcess.h"

#include <sstream>

WorkerProcess::WorkerProcess(std::size_t index, const std::string& binary, const std::string& planFile, const std::string& logFile)
    : index_(index), logFile_(logFile), process_(binary, {"--worker", planFile}, logFile, /*ownProcessGroup=*/true) {}

bool WorkerProcess::TakeStatus(const std::string& line) {
  if (line.rfind("status ", 0) != 0) return false;
  std::istringstream words(line.substr(7));
  // Filled from scratch, so a key absent from the line reads as zero and the games of the previous
  // status do not pile up. "status seated=3 games=5,7" gives seated 3 and games {5, 7}.
  Status status;
  for (std::string word; words >> word;) {
    const auto equals = word.find('=');
    if (equals == std::string::npos) continue;
    const std::string key = word.substr(0, equals);
    const std::string value = word.substr(equals + 1);
    if (key == "seated") status.seated = std::stoi(value);
    if (key == "away") status.away = std::stoi(value);
    if (key == "failed") status.failed = std::stoi(value);
    if (key == "moves") status.moves = std::stol(value);
    if (key == "games") {
      std::istringstream counts(value);
      for (std::string count; std::getline(counts, count, ',');) status.games.push_back(std::stol(count));
    }
  }
  status_ = std::move(status);
  return true;
}

void WorkerProcess::Drain(std::chrono::milliseconds wait) {
  while (const auto line = process_.ReadLine(wait)) {
    if (!TakeStatus(*line)) held_.push_back(*line);
    // Only the first read may wait in full; later ones just pick up what is already there.
    wait = std::chrono::milliseconds(1);
  }
}

std::optional<std::string> WorkerProcess::WaitFor(const std::string& prefix, std::chrono::milliseconds timeout) {
  // Held lines before the match are dropped; those after it stay queued for the next call.
  while (!held_.empty()) {
    std::string line = std::move(held_.front());
    held_.pop_front();
    if (line.rfind(prefix, 0) == 0) return line;
  }
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    const auto line = process_.ReadLine(left);
    if (!line) return std::nullopt;
    if (line->rfind(prefix, 0) == 0) return line;
    // A status met on the way still updates status_; any other line is discarded, not held.
    TakeStatus(*line);
  }
}

std::optional<WorkerReport> WorkerProcess::Report(std::chrono::milliseconds timeout) {
  Send("report");
  WorkerReport report;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // The floor of 1 ms keeps the timeout positive once the deadline has passed, so report lines
    // already held can still be taken.
    const auto line = WaitFor("report ", std::max(left, std::chrono::milliseconds(1)));
    // One missing or unreadable line gives up the whole report, so a caller never gets partial
    // figures.
    if (!line || !report.AddLine(*line)) return std::nullopt;
    if (*line == "report end") return report;
  }
}
