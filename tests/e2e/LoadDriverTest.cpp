// The load driver works end to end on a small run: its store, its server, its wire-level
// clients at their seats, and a report of what they measured. (Its figures are benchmarks; this
// only keeps the tool from breaking.)
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "ChildProcess.h"

namespace {

using namespace std::chrono_literals;

TEST(LoadDriverTest, TwoTablesOfSixPlayAndTheReportCountsTheirMoves) {
  ChildProcess load(SEKA_LOAD, {"--tables", "2", "--warmup", "1", "--duration", "4", "--fast", "--start-delay", "0.5", "--server", SEKA_SERVER});
  std::string report;
  while (const auto line = load.ReadLine(120s)) report += *line + "\n";
  ASSERT_EQ(load.Wait(30s), 0) << report;
  EXPECT_NE(report.find("12 of 12 clients seated"), std::string::npos) << report;
  long moves = 0;
  const auto at = report.find("\nmoves: ");
  ASSERT_NE(at, std::string::npos) << report;
  ASSERT_EQ(std::sscanf(report.c_str() + at, "\nmoves: %ld,", &moves), 1) << report;
  EXPECT_GT(moves, 0) << report;
  EXPECT_NE(report.find("p99"), std::string::npos) << report;
  EXPECT_NE(report.find("server: CPU"), std::string::npos) << report;
  EXPECT_NE(report.find(": 0 errors"), std::string::npos) << report;
}

}  // namespace
