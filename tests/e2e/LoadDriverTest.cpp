// The load driver works end to end on small runs: its store, its servers, its worker processes
// with their wire-level clients at their seats, a report of what they measured, and the soak's
// churn and checks. (Its figures are benchmarks; this only keeps the tool from breaking.)
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"

namespace {

using namespace std::chrono_literals;

std::string RunLoad(const std::vector<std::string>& extra, int& status) {
  std::vector<std::string> arguments{"--fast", "--start-delay", "0.5", "--warmup", "1", "--server", SEKA_SERVER};
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  ChildProcess load(SEKA_LOAD, arguments);
  std::string report;
  while (const auto line = load.ReadLine(120s)) report += *line + "\n";
  status = load.Wait(30s).value_or(-2);
  return report;
}

// The moves per second of a row of the latency table ("load-1", "all").
double MovesPerSecond(const std::string& report, const std::string& row) {
  const auto at = report.find("\n" + row + " ");
  if (at == std::string::npos) return -1;
  int tables = 0;
  int players = 0;
  double moves = -1;
  if (std::sscanf(report.c_str() + at + row.size() + 1, "%d %d %lf", &tables, &players, &moves) != 3) return -1;
  return moves;
}

long Count(const std::string& report, const std::string& label) {
  const auto at = report.find(label);
  long count = -1;
  if (at == std::string::npos || std::sscanf(report.c_str() + at + label.size(), "%ld", &count) != 1) return -1;
  return count;
}

// The running processes whose command line names `part`.
int ProcessesNaming(const std::string& part) {
  int count = 0;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    std::ifstream file(entry.path() / "cmdline");
    const std::string line((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (line.find(part) != std::string::npos) ++count;
  }
  return count;
}

int Occurrences(const std::string& text, const std::string& part) {
  int count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST(LoadDriverTest, TwoServersAndTwoWorkersPlayAndTheReportCountsEachServersMoves) {
  int status = 0;
  const std::string report = RunLoad({"--tables", "4", "--servers", "2", "--workers", "2", "--duration", "4"}, status);
  ASSERT_EQ(status, 0) << report;
  EXPECT_NE(report.find("24 of 24 players seated at the end, over 2 servers and 2 workers"), std::string::npos) << report;
  EXPECT_GT(MovesPerSecond(report, "load-1"), 0) << report;
  EXPECT_GT(MovesPerSecond(report, "load-2"), 0) << report;
  EXPECT_GT(MovesPerSecond(report, "all"), 0) << report;
  EXPECT_NE(report.find("p99.9"), std::string::npos) << report;
  EXPECT_NE(report.find("  load-2   CPU"), std::string::npos) << report;
  EXPECT_NE(report.find("  worker 2:"), std::string::npos) << report;
  EXPECT_NE(report.find("a pass over a worker's clients"), std::string::npos) << report;
  EXPECT_NE(report.find("server log load-1 (1 file, "), std::string::npos) << report;
  EXPECT_EQ(Occurrences(report, "server log "), 2) << report;
  EXPECT_EQ(Occurrences(report, "): 0 errors"), 2) << report;
}

TEST(LoadDriverTest, ASoakChurnsPlayersAndServersAndFindsEveryChipAndTheMemoryBack) {
  // A sanitized server holds what it frees in quarantine (up to 256 MiB), which the memory check
  // would read as growth a game: the soak's processes reuse freed memory at once instead.
  const char* sanitizer = std::getenv("ASAN_OPTIONS");
  const std::string options = sanitizer != nullptr && *sanitizer != '\0' ? std::string(sanitizer) + ":" : std::string();
  ::setenv("ASAN_OPTIONS", (options + "quarantine_size_mb=0").c_str(), 1);
  int status = 0;
  // A player who leaves or drops during a game is waited for until his turn times out: short turns
  // keep the restarts' soft stops short.
  const std::string report = RunLoad({"--soak", "--tables", "4", "--servers", "2", "--workers", "2", "--duration", "12", "--leave-rate", "1",
                                      "--drop-rate", "1", "--restart-every", "3", "--turn-time", "1"},
                                     status);
  ASSERT_EQ(status, 0) << report;
  EXPECT_NE(report.find("restarted load-1"), std::string::npos) << report;
  EXPECT_NE(report.find("restarted load-2"), std::string::npos) << report;
  EXPECT_GT(Count(report, "churn performed: "), 0) << report;  // the leaves
  EXPECT_GT(Count(report, "  left the table: "), 0) << report;
  EXPECT_GT(Count(report, "  connections dropped: "), 0) << report;
  EXPECT_GT(Count(report, "  connections closed by a server restart: "), 0) << report;
  EXPECT_NE(report.find("chips in the store after every table closed: exact"), std::string::npos) << report;
  EXPECT_EQ(Occurrences(report, " MiB at the end, "), 2) << report;  // each server's memory
  EXPECT_EQ(Occurrences(report, "): 0 errors"), 2) << report;
  EXPECT_NE(report.find("soak passed"), std::string::npos) << report;
}

// SIGTERM in the measured play: the figures so far, then its servers, workers and backend stop
// and no process of the run is left.
TEST(LoadDriverTest, ASignalEndsTheRunWithTheFiguresSoFarAndLeavesNoProcessBehind) {
  std::string pattern = (std::filesystem::temp_directory_path() / "load-signal-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const std::string work = pattern;
  ChildProcess load(SEKA_LOAD, {"--fast", "--start-delay", "0.5", "--warmup", "1", "--server", SEKA_SERVER, "--tables", "2", "--servers", "2",
                                "--workers", "2", "--duration", "600", "--work-dir", work});
  ASSERT_TRUE(load.WaitForLine("measuring for ", 120s)) << load.Transcript();
  EXPECT_EQ(ProcessesNaming(work), 5) << "the driver, two servers and two workers";
  std::this_thread::sleep_for(500ms);
  load.Signal(SIGTERM);
  std::string report;
  while (const auto line = load.ReadLine(120s)) report += *line + "\n";
  EXPECT_EQ(load.Wait(30s), 1) << report;
  EXPECT_NE(report.find("stopping on a signal"), std::string::npos) << report;
  EXPECT_NE(report.find("p99.9"), std::string::npos) << report;
  EXPECT_EQ(Occurrences(report, "did not stop cleanly"), 0) << report;
  EXPECT_EQ(ProcessesNaming(work), 0) << report;
  std::error_code ignored;
  std::filesystem::remove_all(work, ignored);
}

}  // namespace
