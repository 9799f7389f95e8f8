#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>

// The CPU time (of the whole process and of its main thread) and resident memory of a process,
// read from /proc/<pid>: sample it now and then; between two samples it gives the CPU used as
// a share of one core.
class ProcessSampler {
 public:
  struct Sample {
    std::chrono::steady_clock::time_point at;
    double cpuSeconds = 0;  // user and system, every thread
    double mainThreadCpuSeconds = 0;
    std::int64_t residentBytes = 0;
  };
  struct Summary {
    double averageCpuPercent = 0;  // of one core, over the samples' span
    double peakCpuPercent = 0;     // the busiest interval between two samples
    double averageMainThreadCpuPercent = 0;
    double peakMainThreadCpuPercent = 0;
    std::int64_t peakResidentBytes = 0;
    std::int64_t lastResidentBytes = 0;
  };

  explicit ProcessSampler(pid_t pid) : pid_(pid) {}

  static std::optional<Sample> Read(pid_t pid);

  // Takes a sample; false when the process cannot be read.
  bool Take();
  // Forgets the samples so far (the measurement starts).
  void Restart();
  Summary Summarize() const;

 private:
  pid_t pid_;
  std::optional<Sample> first_;
  std::optional<Sample> last_;
  double peakCpuPercent_ = 0;
  double peakMainThreadCpuPercent_ = 0;
  std::int64_t peakResidentBytes_ = 0;
};
