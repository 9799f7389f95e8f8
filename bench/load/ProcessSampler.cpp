/*
 * Turns the running counters of /proc into CPU shares and memory figures. Read takes one snapshot
 * of cumulative values; Take compares it with the previous one to raise the peaks, then keeps it
 * as the latest. Summarize needs only the first and latest samples for its averages, since the
 * counters accumulate in between. Restart clears everything and samples at once, so the averages
 * count from that moment.
 */
#include "ProcessSampler.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// User and system seconds from a stat file of /proc.
std::optional<double> CpuSeconds(const std::string& statPath) {
  std::ifstream statFile(statPath);
  std::string stat;
  if (!std::getline(statFile, stat)) return std::nullopt;
  // The command name may hold spaces: the fields that count follow its closing parenthesis.
  const auto close = stat.rfind(')');
  // Skips the parenthesis and the space after it, so the first word read below is field 3. The
  // size check keeps substr from throwing on a cut-off line.
  if (close == std::string::npos || close + 2 > stat.size()) return std::nullopt;
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  // After the name: state (3), ..., utime (14), stime (15).
  long long ticks = 0;
  for (int index = 3; index <= 15 && fields >> field; ++index) {
    if (index >= 14) ticks += std::stoll(field);
  }
  // Ticks become seconds: 250 ticks at 100 a second give 2.5.
  return static_cast<double>(ticks) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// Several busy threads can pass 100: 0.75 CPU seconds in 0.5 s of wall time give 150. An empty
// span gives 0 instead of a division by zero.
double Percent(double cpuSeconds, double wallSeconds) { return wallSeconds > 0 ? 100 * cpuSeconds / wallSeconds : 0; }

// The CPU counters move in clock ticks (10 ms): a peak over a shorter interval means nothing.
constexpr double kShortestPeakInterval = 0.5;

}  // namespace

std::optional<ProcessSampler::Sample> ProcessSampler::Read(pid_t pid) {
  const std::string base = "/proc/" + std::to_string(pid);
  const auto process = CpuSeconds(base + "/stat");
  // On Linux the main thread's id equals the process id, so its own counters are under task/<pid>.
  const auto mainThread = CpuSeconds(base + "/task/" + std::to_string(pid) + "/stat");
  std::ifstream statmFile(base + "/statm");
  long long sizePages = 0;
  long long residentPages = 0;
  // A process that ends between these reads gives no sample at all rather than a partly filled
  // one.
  if (!process || !mainThread || !(statmFile >> sizePages >> residentPages)) return std::nullopt;
  return Sample{std::chrono::steady_clock::now(), *process, *mainThread, residentPages * static_cast<std::int64_t>(::sysconf(_SC_PAGESIZE))};
}

bool ProcessSampler::Take() {
  const auto sample = Read(pid_);
  if (!sample) return false;
  if (last_) {
    const double wall = std::chrono::duration<double>(sample->at - last_->at).count();
    // At 0.5 s one 10 ms tick shifts the result by 2 percent. A shorter interval still becomes
    // last_ below, so its CPU time enters the averages but no peak.
    if (wall >= kShortestPeakInterval) {
      peakCpuPercent_ = std::max(peakCpuPercent_, Percent(sample->cpuSeconds - last_->cpuSeconds, wall));
      peakMainThreadCpuPercent_ =
          std::max(peakMainThreadCpuPercent_, Percent(sample->mainThreadCpuSeconds - last_->mainThreadCpuSeconds, wall));
    }
  }
  if (!first_) first_ = sample;
  last_ = sample;
  peakResidentBytes_ = std::max(peakResidentBytes_, sample->residentBytes);
  return true;
}

void ProcessSampler::Restart() {
  first_.reset();
  last_.reset();
  peakCpuPercent_ = 0;
  peakMainThreadCpuPercent_ = 0;
  peakResidentBytes_ = 0;
  // If this read fails, first_ stays empty and the next successful Take becomes the start.
  Take();
}

ProcessSampler::Summary ProcessSampler::Summarize() const {
  Summary summary;
  // Without samples every figure is 0. With a single one the span is 0, so the averages are 0
  // while the memory figures are real.
  if (!first_ || !last_) return summary;
  const double wall = std::chrono::duration<double>(last_->at - first_->at).count();
  summary.averageCpuPercent = Percent(last_->cpuSeconds - first_->cpuSeconds, wall);
  summary.averageMainThreadCpuPercent = Percent(last_->mainThreadCpuSeconds - first_->mainThreadCpuSeconds, wall);
  summary.peakCpuPercent = peakCpuPercent_;
  summary.peakMainThreadCpuPercent = peakMainThreadCpuPercent_;
  summary.peakResidentBytes = peakResidentBytes_;
  summary.lastResidentBytes = last_->residentBytes;
  return summary;
}
