#include "LoadRun.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

#include "FramePump.h"
#include "LoadServer.h"
#include "LoadStore.h"
#include "Networking/Poker/PokerTableController.h"
#include "ProcessSampler.h"
#include "net/tls/TlsClientGroup.h"

namespace {

constexpr double kJoinBatchTimeout = 120;
constexpr double kSampleInterval = 1;
constexpr double kProgressInterval = 10;
constexpr int kBuyIn = 1000;
constexpr double kFrameInterval = 5;

const std::chrono::steady_clock::time_point kEpoch = std::chrono::steady_clock::now();

double Milliseconds(double seconds) { return seconds * 1000; }
double Megabytes(std::int64_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

struct LogCounts {
  long errors = 0;
  long warnings = 0;
};

// The error and warning lines of the server's log file.
LogCounts CountLogLines(const std::string& file) {
  std::ifstream log(file);
  LogCounts counts;
  for (std::string line; std::getline(log, line);) {
    counts.errors += line.rfind("[Error]", 0) == 0 ? 1 : 0;
    counts.warnings += line.rfind("[Warning]", 0) == 0 ? 1 : 0;
  }
  return counts;
}

}  // namespace

LoadRun::LoadRun(const LoadOptions& options, FramePump& pump, const LoadServer& server, const LoadStore& store)
    : options_(options), pump_(pump), server_(server), store_(store), group_(std::make_shared<net::TlsClientGroup>(net::TlsClientGroup::Polling::ByOwner)) {}

LoadRun::~LoadRun() = default;

double LoadRun::Now() const { return std::chrono::duration<double>(std::chrono::steady_clock::now() - kEpoch).count(); }

int LoadRun::SeatedCount() const {
  int seated = 0;
  for (const auto& client : clients_) seated += client->phase() == LoadClient::Phase::Seated ? 1 : 0;
  return seated;
}

void LoadRun::Loop() {
  using Clock = std::chrono::steady_clock;
  const auto begun = Clock::now();
  group_->Poll();
  for (const auto& client : clients_) client->Poll();
  const auto polled = Clock::now();
  // What arrived is seen now; what is sent now leaves at once.
  const double now = Now();
  for (std::size_t i = 0; i < clients_.size(); ++i) Record(i, clients_[i]->Act(now));
  const auto acted = Clock::now();
  // The engine's frame walks every replica (some 20 ms with six thousand clients), which would
  // stall the loop; the clients keep their own clock, so a frame now and then is all they need
  // (it releases destroyed objects).
  if (now >= nextFrame_) {
    pump_.Step();
    nextFrame_ = now + kFrameInterval;
  }
  const auto ended = Clock::now();
  loopTimes_.poll += std::chrono::duration<double>(polled - begun).count();
  loopTimes_.act += std::chrono::duration<double>(acted - polled).count();
  loopTimes_.frame += std::chrono::duration<double>(ended - acted).count();
  ++loopTimes_.loops;
}

void LoadRun::Record(std::size_t client, const PokerBot::Step& step) {
  if (step.completed && step.completed->IsMove()) {
    window_.allMoves.Add(step.completedAfter);
    window_.byMove[step.completed->kind].Add(step.completedAfter);
  }
  if (step.abandoned) ++window_.retried;
  if (client % LoadStore::kPlayersPerTable != 0) return;
  const PokerTableController* table = clients_[client]->table();
  const bool playing = table != nullptr && table->IsPlaying();
  if (wasPlaying_[client] && !playing) ++window_.gamesFinished;
  wasPlaying_[client] = playing;
}

void LoadRun::Join() {
  const ServerReadyLine& ready = server_.ready();
  const auto& users = store_.users();
  for (std::size_t i = 0; i < users.size(); ++i) {
    LoadClient::Settings settings;
    settings.address = "127.0.0.1";
    settings.port = static_cast<std::uint16_t>(ready.port);
    settings.pinnedFingerprint = ready.cert;
    settings.idToken = users[i].idToken;
    settings.tableId = store_.tableIds()[i / LoadStore::kPlayersPerTable];
    settings.seat = static_cast<std::int16_t>(i % LoadStore::kPlayersPerTable);
    settings.bot.seed = options_.seed * 1'000'003 + i;
    settings.bot.buyIn = kBuyIn;
    clients_.push_back(std::make_unique<LoadClient>(std::move(settings), group_));
  }
  wasPlaying_.assign(clients_.size(), false);

  const double started = Now();
  const auto batch = static_cast<std::size_t>(options_.joinBatch);
  for (std::size_t first = 0; first < clients_.size(); first += batch) {
    const std::size_t end = std::min(clients_.size(), first + batch);
    for (std::size_t i = first; i < end; ++i) clients_[i]->Connect();
    const double deadline = Now() + kJoinBatchTimeout;
    const auto settled = [&] {
      for (std::size_t i = first; i < end; ++i) {
        if (clients_[i]->phase() == LoadClient::Phase::Joining) return false;
      }
      return true;
    };
    while (!settled() && Now() < deadline) Loop();
  }
  joinSeconds_ = Now() - started;
}

void LoadRun::PrintProgress(double now) const {
  std::printf("  %6.0f s: %d of %zu seated, %zu moves measured, %ld games finished\n", now, SeatedCount(), clients_.size(),
              window_.allMoves.count(), window_.gamesFinished);
  std::fflush(stdout);
}

int LoadRun::Run() {
  std::printf("seka-load: %d tables, %zu clients, server pid %d on port %d (tick rate %g, %s game waits)\n", options_.tables,
              store_.users().size(), static_cast<int>(server_.pid()), server_.ready().port, options_.tickRate,
              options_.fastWaits ? "short" : "the game's own");
  std::fflush(stdout);
  Join();
  const int seated = SeatedCount();
  std::printf("joined in %.1f s: %d of %zu clients seated\n", joinSeconds_, seated, clients_.size());
  for (const auto& client : clients_) {
    if (client->phase() == LoadClient::Phase::Failed) {
      std::printf("  a client failed to join: %s\n", client->failure().c_str());
      break;
    }
  }
  std::fflush(stdout);

  ProcessSampler server(server_.pid());
  ProcessSampler driver(::getpid());
  const double warmupEnd = Now() + options_.warmup;
  while (Now() < warmupEnd) Loop();

  window_ = Window{};
  loopTimes_ = LoopTimes{};
  server.Restart();
  driver.Restart();
  const double start = Now();
  const double end = start + options_.duration;
  double nextSample = start + kSampleInterval;
  double nextProgress = start + kProgressInterval;
  while (Now() < end) {
    Loop();
    const double now = Now();
    if (now >= nextSample) {
      server.Take();
      driver.Take();
      nextSample += kSampleInterval;
    }
    if (now >= nextProgress) {
      PrintProgress(now - start);
      nextProgress += kProgressInterval;
    }
  }
  server.Take();
  driver.Take();
  PrintReport(Now() - start, server, driver);

  int failed = 0;
  for (const auto& client : clients_) failed += client->phase() == LoadClient::Phase::Seated ? 0 : 1;
  for (const auto& client : clients_) client->Disconnect();
  // The closes leave in an orderly way over a few polls.
  const double closeEnd = Now() + 2;
  while (Now() < closeEnd) Loop();
  return failed == 0 ? 0 : 1;
}

void LoadRun::PrintReport(double measuredSeconds, const ProcessSampler& server, const ProcessSampler& driver) const {
  const LatencyStats& all = window_.allMoves;
  std::printf("\nmeasured %.1f s with %d of %zu clients seated\n", measuredSeconds, SeatedCount(), clients_.size());
  std::printf("moves: %zu, %.1f per second\n", all.count(), static_cast<double>(all.count()) / measuredSeconds);
  std::printf("command to the state change that shows it: p50 %.1f ms, p99 %.1f ms, max %.1f ms\n", Milliseconds(all.Percentile(0.50)),
              Milliseconds(all.Percentile(0.99)), Milliseconds(all.Max()));
  for (const auto& [kind, stats] : window_.byMove) {
    std::printf("  %-10s %8zu  p50 %6.1f ms  p99 %6.1f ms\n", PokerBotCommand{kind}.Name().c_str(),
                stats.count(), Milliseconds(stats.Percentile(0.50)), Milliseconds(stats.Percentile(0.99)));
  }
  std::printf("games finished: %ld, %.1f per second\n", window_.gamesFinished, static_cast<double>(window_.gamesFinished) / measuredSeconds);
  const ProcessSampler::Summary host = server.Summarize();
  std::printf("server: CPU %.0f %% of one core on average (busiest second %.0f %%), of which its main thread %.0f %% (busiest "
              "second %.0f %%); resident memory %.0f MiB (peak %.0f MiB)\n",
              host.averageCpuPercent, host.peakCpuPercent, host.averageMainThreadCpuPercent, host.peakMainThreadCpuPercent,
              Megabytes(host.lastResidentBytes), Megabytes(host.peakResidentBytes));
  const ProcessSampler::Summary own = driver.Summarize();
  const double loops = static_cast<double>(std::max(loopTimes_.loops, 1L));
  std::printf("driver: CPU %.0f %% of one core, resident memory %.0f MiB; a loop over every client %.2f ms on average "
              "(receiving %.2f, the bots %.2f, engine frames %.2f)\n",
              own.averageCpuPercent, Megabytes(own.lastResidentBytes),
              Milliseconds((loopTimes_.poll + loopTimes_.act + loopTimes_.frame) / loops), Milliseconds(loopTimes_.poll / loops),
              Milliseconds(loopTimes_.act / loops), Milliseconds(loopTimes_.frame / loops));
  std::printf("commands given up for want of an answer (and chosen again): %ld\n", window_.retried);
  const LogCounts logged = CountLogLines(server_.logFile());
  std::printf("server log %s: %ld errors, %ld warnings\n", server_.logFile().c_str(), logged.errors, logged.warnings);
  std::fflush(stdout);
}
