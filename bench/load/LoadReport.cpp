/*
 * Turns the figures gathered by a run into text on standard output. Print goes from the servers'
 * latencies to the moves by kind, then to the CPU and memory of the servers and of the driver,
 * merging the per-server histograms into totals on the way. PrintLogs is separate because it reads
 * the servers' log files, which are complete only once the servers have stopped.
 */
#include "LoadReport.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>

#include "PokerBotCommand.h"

namespace {

// Times are kept in seconds throughout and become milliseconds only when printed.
double Milliseconds(double seconds) { return seconds * 1000; }
double Megabytes(std::int64_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

// One row under the heading that Print writes, whose column widths must match these. Both rates
// divide by `seconds`, which must be above 0: 3,000 moves in 30 s print as 100.0 moves/s.
void PrintLatencyRow(const char* name, int tables, int players, double seconds, const LatencyHistogram& moves, long games) {
  std::printf("%-8s %7d %8d %9.1f %7.1f %7.1f %7.1f %7.1f %8.2f\n", name, tables, players, static_cast<double>(moves.count()) / seconds,
              Milliseconds(moves.Percentile(0.50)), Milliseconds(moves.Percentile(0.99)), Milliseconds(moves.Percentile(0.999)),
              Milliseconds(moves.Max()), static_cast<double>(games) / seconds);
}

}  // namespace

void LoadReport::Print() const {
  std::printf("\nmeasured %.1f s: %d of %d players seated at the end, over %zu server%s and %zu worker%s\n", seconds, seated, players,
              servers.size(), servers.size() == 1 ? "" : "s", workers.size(), workers.size() == 1 ? "" : "s");
  std::printf("command to the state change that shows it, in ms:\n");
  std::printf("%-8s %7s %8s %9s %7s %7s %7s %7s %8s\n", "server", "tables", "players", "moves/s", "p50", "p99", "p99.9", "max", "games/s");
  LatencyHistogram all;
  // Keyed by the number of the move's kind, so the kinds print in that order whichever server saw
  // them first.
  std::map<int, LatencyHistogram> byMove;
  long games = 0;
  int tables = 0;
  for (std::size_t s = 0; s < servers.size(); ++s) {
    // A server without measured figures still gets its row, with an empty histogram and no games,
    // so the table lists every server of the run.
    const WorkerReport::ServerFigures figures = s < measured.servers.size() ? measured.servers[s] : WorkerReport::ServerFigures{};
    PrintLatencyRow(servers[s].id.c_str(), servers[s].tables, servers[s].players, seconds, figures.allMoves, figures.games);
    // Percentiles of several servers cannot be averaged, so the histograms are merged and the
    // total row takes its percentiles from the merged one.
    all.Merge(figures.allMoves);
    for (const auto& [kind, histogram] : figures.byMove) byMove[kind].Merge(histogram);
    games += figures.games;
    tables += servers[s].tables;
  }
  // With one server its own row is already the total.
  if (servers.size() > 1) PrintLatencyRow("all", tables, players, seconds, all, games);
  std::printf("moves: %llu, by move:\n", static_cast<unsigned long long>(all.count()));
  for (const auto& [kind, histogram] : byMove) {
    std::printf("  %-10s %9llu  p50 %6.1f  p99 %6.1f  max %6.1f\n", PokerBotCommand{static_cast<PokerBotCommand::Kind>(kind)}.Name().c_str(),
                static_cast<unsigned long long>(histogram.count()), Milliseconds(histogram.Percentile(0.50)),
                Milliseconds(histogram.Percentile(0.99)), Milliseconds(histogram.Max()));
  }

  std::printf("servers (CPU in %% of one core: average, busiest second; memory resident):\n");
  for (const Server& server : servers) {
    // The text about restarts is a temporary string; it lives until printf returns, so its c_str()
    // may be passed here. After a restart the process figures cover the new process only, which
    // the text tells the reader.
    std::printf("  %-8s CPU %3.0f %% (busiest %3.0f %%), its main thread %3.0f %% (busiest %3.0f %%); memory %6.1f MiB (peak %6.1f MiB)%s\n",
                server.id.c_str(), server.process.averageCpuPercent, server.process.peakCpuPercent, server.process.averageMainThreadCpuPercent,
                server.process.peakMainThreadCpuPercent, Megabytes(server.process.lastResidentBytes), Megabytes(server.process.peakResidentBytes),
                server.restarts > 0 ? (", since its last restart of " + std::to_string(server.restarts)).c_str() : "");
  }

  // A sum over processes, each in percent of one core, so it can pass 100: four workers at 60 %
  // and a coordinator at 10 % make 250 %.
  double driverCpu = 0;
  double busiestWorker = 0;
  // Memory starts with the coordinator's share and the loop adds the workers'; the coordinator's
  // CPU is added after the loop.
  std::int64_t driverMemory = coordinator.lastResidentBytes;
  std::printf("driver:\n");
  for (std::size_t w = 0; w < workers.size(); ++w) {
    const Worker& worker = workers[w];
    std::printf("  worker %zu: %5d players, CPU %3.0f %% (busiest %3.0f %%), memory %6.1f MiB\n", w + 1, worker.players, worker.process.averageCpuPercent,
                worker.process.peakCpuPercent, Megabytes(worker.process.lastResidentBytes));
    driverCpu += worker.process.averageCpuPercent;
    busiestWorker = std::max(busiestWorker, worker.process.peakCpuPercent);
    driverMemory += worker.process.lastResidentBytes;
  }
  driverCpu += coordinator.averageCpuPercent;
  std::printf("  coordinator: CPU %3.0f %%; the driver in all: CPU %.0f %% of one core, memory %.0f MiB\n", coordinator.averageCpuPercent, driverCpu,
              Megabytes(driverMemory));
  const LatencyHistogram& passes = measured.passes;
  std::printf("  a pass over a worker's clients: %llu passes, p50 %.2f ms, p99 %.2f ms, p99.9 %.2f ms, max %.2f ms "
              "(what a pass adds to a measured time at most)\n",
              static_cast<unsigned long long>(passes.count()), Milliseconds(passes.Percentile(0.50)), Milliseconds(passes.Percentile(0.99)),
              Milliseconds(passes.Percentile(0.999)), Milliseconds(passes.Max()));
  const auto line = [](const char* what, const LatencyHistogram& histogram) {
    std::printf("    %-28s %8llu, p50 %.2f ms, p99 %.2f ms, max %.2f ms\n", what, static_cast<unsigned long long>(histogram.count()),
                Milliseconds(histogram.Percentile(0.50)), Milliseconds(histogram.Percentile(0.99)), Milliseconds(histogram.Max()));
  };
  line("of which stepping every client", measured.fullPasses);
  line("and engine frames", measured.frames);
  // Looks at the busiest second of a single worker, not at the sum: one worker near a full core
  // can delay its own clients while the others are idle.
  if (busiestWorker >= 85) {
    std::printf("  the driver may be the limit: a worker was busy %.0f %% of a core in its busiest second (use more --workers)\n", busiestWorker);
  }
  for (const Server& server : servers) {
    if (server.process.peakMainThreadCpuPercent >= 85) {
      std::printf("  %s may be the limit: its main thread was busy %.0f %% of a core in its busiest second\n", server.id.c_str(),
                  server.process.peakMainThreadCpuPercent);
    }
  }
  std::printf("commands given up for want of an answer (and chosen again): %ld\n", measured.retried);
  for (const auto& [name, count] : measured.events) std::printf("  %s: %ld\n", name.c_str(), count);
  std::fflush(stdout);
}

// Counts the lines that begin with a level tag, over all log files of a server, since a server may
// have more than one. Only the last file is named in the output. A file that cannot be opened adds
// nothing to the counts.
long LoadReport::PrintLogs() const {
  long errors = 0;
  for (const Server& server : servers) {
    long serverErrors = 0;
    long warnings = 0;
    for (const std::string& file : server.logFiles) {
      std::ifstream log(file);
      for (std::string line; std::getline(log, line);) {
        // rfind with position 0 can match only at the start of the line, so a tag quoted further
        // on in a message is not counted.
        serverErrors += line.rfind("[Error]", 0) == 0 ? 1 : 0;
        warnings += line.rfind("[Warning]", 0) == 0 ? 1 : 0;
      }
    }
    std::printf("server log %s (%zu file%s, %s): %ld errors, %ld warnings\n", server.id.c_str(), server.logFiles.size(),
                server.logFiles.size() == 1 ? "" : "s", server.logFiles.empty() ? "-" : server.logFiles.back().c_str(), serverErrors, warnings);
    errors += serverErrors;
  }
  std::fflush(stdout);
  return errors;
}
