/*
 * Drives one load run from the coordinator's side: it deals the players out to worker processes,
 * steers them with text commands, and samples the memory and CPU of servers, workers and itself.
 * Run holds the order: start and join, warm up, measure, collect the reports, then stop the
 * workers before the servers. In a soak, Play also restarts servers, and the run ends by checking
 * that the players came back, how far memory grew and whether the chips add up. Everything happens
 * on one thread, so the wait loops also have to notice signals and read the workers' output.
 */
#include "LoadRun.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "FramePump.h"
#include "LoadPlan.h"
#include "LoadServer.h"
#include "LoadStore.h"

namespace {

using namespace std::chrono_literals;

constexpr double kSampleInterval = 1;
constexpr double kProgressInterval = 10;
constexpr int kBuyIn = 1000;
// Seconds of play after everyone is back, before the servers' memory is read at the end.
constexpr double kSettledPlay = 5;
// A server's memory is near its level after the warm-up within this much (or this share).
constexpr std::int64_t kMemorySlackBytes = 16 << 20;
// The larger of the two limits counts, and they meet at 160 MiB: a server of 100 MiB may grow by
// 16 MiB, one of 300 MiB by 30 MiB.
constexpr double kMemorySlackShare = 0.10;

// Now() counts from here on the steady clock, so changes to the wall clock do not move any
// deadline.
const std::chrono::steady_clock::time_point kEpoch = std::chrono::steady_clock::now();

double Megabytes(std::int64_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

std::chrono::milliseconds Millis(double seconds) { return std::chrono::milliseconds(static_cast<long>(seconds * 1000)); }

}  // namespace

LoadRun::LoadRun(const LoadOptions& options, FramePump& pump, const LoadBackend& backend, LoadStore& store, std::vector<LoadServer>& servers,
                 std::string selfBinary, std::string workDirectory, const std::atomic<int>& signals)
    : options_(options),
      pump_(pump),
      backend_(backend),
      store_(store),
      servers_(servers),
      selfBinary_(std::move(selfBinary)),
      work_(std::move(workDirectory)),
      coordinator_(::getpid()),
      lives_(servers.size()),
      signals_(signals) {
  // The samplers follow process ids, so the servers must already be running when the run is built.
  for (std::size_t s = 0; s < servers_.size(); ++s) lives_[s].sampler = ProcessSampler(servers_[s].pid());
}

LoadRun::~LoadRun() = default;

double LoadRun::Now() const { return std::chrono::duration<double>(std::chrono::steady_clock::now() - kEpoch).count(); }

// Once a signal has come this stays true, because nothing here resets the count; each wait loop
// that asks it then ends. The message is printed only the first time.
bool LoadRun::Interrupted() {
  if (signals_.load() == 0) return false;
  if (!interruptionTold_) {
    std::printf("stopping on a signal: the figures so far, then the workers, the servers and the backend\n");
    std::fflush(stdout);
    interruptionTold_ = true;
  }
  return true;
}

// Returns nothing both on a timeout and on a signal; callers ask Interrupted() to tell the two
// apart before they blame the worker.
std::optional<std::string> LoadRun::WaitFor(WorkerProcess& worker, const std::string& prefix, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!Interrupted()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    // Waits in slices of at most 250 ms, so that a signal is noticed between two slices and not
    // only at the end of a timeout of many minutes.
    if (auto line = worker.WaitFor(prefix, std::min<std::chrono::milliseconds>(left, 250ms))) return line;
  }
  return std::nullopt;
}

// Builds all plans in memory first, then writes each one and starts its worker. workers_,
// workerSamplers_ and workerPlayers_ grow together and share an index, which MakeReport relies on.
// Returns an error text, or an empty string.
std::string LoadRun::StartWorkers() {
  const std::size_t count = static_cast<std::size_t>(options_.workerCount());
  const auto& tables = store_.tables();
  const auto& users = store_.users();
  std::vector<LoadPlan> plans(count);
  for (LoadPlan& plan : plans) {
    plan.buyIn = kBuyIn;
    plan.thinkTime = options_.thinkTime;
    plan.idleFirst = options_.memory;
    plan.joinBatch = options_.joinBatch;
    plan.soak = options_.soak;
    // Every plan lists all servers in the run's order, so a server index means the same in each
    // worker and in the commands sent later.
    for (const LoadServer& server : servers_) plan.servers.push_back(LoadPlan::Server{server.ready().port, server.ready().cert});
  }
  // Users are dealt out by their position. With six players a table and two workers, user 7 gets
  // table 1, seat 1, and goes to worker 1 (counted from 0). A table's players thus stay together
  // in one worker.
  for (std::size_t u = 0; u < users.size(); ++u) {
    const std::size_t table = u / LoadStore::kPlayersPerTable;
    LoadPlan& plan = plans[table % count];
    // The user's position is added to the seed, so each player draws differently but the same in
    // every run with that seed: seed 1 gives user 7 the seed 1,000,010. The number of workers does
    // not change it.
    plan.players.push_back(LoadPlan::Player{tables[table].server, table, tables[table].id, static_cast<int>(u % LoadStore::kPlayersPerTable),
                                            options_.seed * 1'000'003 + u, users[u].idToken});
  }
  const double players = static_cast<double>(users.size());
  for (std::size_t w = 0; w < count; ++w) {
    LoadPlan& plan = plans[w];
    plan.seed = options_.seed * 7'777 + w;
    // The rates are given for all players together, so each worker gets its part: with 300 of
    // 1,200 players and 2 leaves a second, it makes 0.5 a second. The max keeps the division valid
    // when there are no users.
    const double share = static_cast<double>(plan.players.size()) / std::max(1.0, players);
    plan.leaveRate = options_.soak ? options_.leaveRate * share : 0;
    plan.dropRate = options_.soak ? options_.dropRate * share : 0;
    const std::string file = work_ + "/worker-" + std::to_string(w + 1) + ".plan";
    if (std::string error = plan.Write(file); !error.empty()) return error;
    workers_.push_back(std::make_unique<WorkerProcess>(w, selfBinary_, file, work_ + "/worker-" + std::to_string(w + 1) + ".log"));
    if (!workers_.back()->started()) return "cannot start a worker (" + selfBinary_ + ")";
    workerSamplers_.emplace_back(workers_.back()->pid());
    workerPlayers_.push_back(static_cast<int>(plan.players.size()));
  }
  return {};
}

// Waits for the workers one after the other, each with the full timeout. With 600 users and
// batches of 50 that is 120 * (1 + 12) = 1,560 s. A missing answer ends the wait at once; a
// reported failure does not, so that every worker's failure gets printed.
bool LoadRun::AwaitJoined() {
  const double started = Now();
  bool allJoined = true;
  // Each batch of a worker may take up to two minutes.
  const auto timeout = Millis(120.0 * (1 + static_cast<double>(store_.users().size()) / options_.joinBatch));
  for (const auto& worker : workers_) {
    const auto line = WaitFor(*worker, "joined ", timeout);
    if (!line) {
      if (!Interrupted()) std::printf("worker %zu did not join (see %s)\n", worker->index() + 1, worker->logFile().c_str());
      return false;
    }
    if (line->find(" failure=") != std::string::npos) {
      allJoined = false;
      std::printf("  worker %zu: %s\n", worker->index() + 1, line->c_str());
    }
  }
  // Reads on for a moment before Seated() adds up what the workers last reported.
  for (const auto& worker : workers_) worker->Drain(1500ms);
  std::printf("joined in %.1f s: %d of %zu players seated\n", Now() - started, Seated(), store_.users().size());
  std::fflush(stdout);
  // A soak goes on after failed joins, since its clients try to take their seats again; whether
  // everyone is seated is checked at its end.
  return allJoined || options_.soak;
}

// One entry for each server, in the servers' order. A process that cannot be read gives 0, so that
// the indexes still fit.
std::vector<std::int64_t> LoadRun::ServerMemory() const {
  std::vector<std::int64_t> bytes;
  for (const LoadServer& server : servers_) {
    const auto sample = ProcessSampler::Read(server.pid());
    bytes.push_back(sample ? sample->residentBytes : 0);
  }
  return bytes;
}

// Reads the servers' memory three times: before anyone connects, with all players connected but
// idle, and after the warm-up. The workers must have been started with idleFirst, or they would
// not hold at "connected" until the "join" below. The warm-up is played here, so Run skips its
// own.
bool LoadRun::JoinMeasuringMemory() {
  const std::vector<std::int64_t> empty = ServerMemory();
  const auto timeout = Millis(120.0 * (1 + static_cast<double>(store_.users().size()) / options_.joinBatch));
  for (const auto& worker : workers_) {
    const auto line = WaitFor(*worker, "connected ", timeout);
    if (!line) {
      if (!Interrupted()) std::printf("worker %zu did not connect (see %s)\n", worker->index() + 1, worker->logFile().c_str());
      return false;
    }
    std::printf("  worker %zu: %s\n", worker->index() + 1, line->c_str());
  }
  // The servers settle on the new connections.
  for (const auto& worker : workers_) worker->Drain(std::chrono::milliseconds(2000 / workers_.size() + 1));
  const std::vector<std::int64_t> idle = ServerMemory();
  Broadcast("join");
  if (!AwaitJoined()) return false;
  Play(options_.warmup, false);
  const std::vector<std::int64_t> seated = ServerMemory();
  std::printf("servers' memory (resident) with their tables open and nobody connected; with every player connected (TLS, nothing "
              "sent); after the warm-up with every player seated and playing:\n");
  for (std::size_t s = 0; s < servers_.size(); ++s) {
    int players = 0;
    for (const LoadStore::Table& table : store_.tables()) players += table.server == s ? LoadStore::kPlayersPerTable : 0;
    // Both differences are taken against the memory with nobody connected, so the cost of a seated
    // connection includes that of the idle one. Growth of 6 MiB over 120 players gives 51.2 KiB
    // each. A server without players gives 0 instead of a division by zero.
    const auto perPlayer = [players](std::int64_t bytes) { return players > 0 ? static_cast<double>(bytes) / 1024.0 / players : 0.0; };
    std::printf("  %s: %.1f MiB; %.1f MiB (%.1f KiB an idle connection); %.1f MiB (%.1f KiB a seated connection)\n", servers_[s].id().c_str(),
                Megabytes(empty[s]), Megabytes(idle[s]), perPlayer(idle[s] - empty[s]), Megabytes(seated[s]), perPlayer(seated[s] - empty[s]));
  }
  std::fflush(stdout);
  return true;
}

int LoadRun::Seated() const {
  int seated = 0;
  for (const auto& worker : workers_) seated += worker->status().seated;
  return seated;
}

// Adds up one server's games over all workers, because its tables may be spread over several. A
// worker whose list does not reach this server yet counts as 0.
long LoadRun::GamesOf(std::size_t server) const {
  long games = 0;
  for (const auto& worker : workers_) {
    const auto& counts = worker->status().games;
    games += server < counts.size() ? counts[server] : 0;
  }
  return games;
}

void LoadRun::Broadcast(const std::string& command) {
  for (const auto& worker : workers_) worker->Send(command);
}

void LoadRun::Sample() {
  for (ServerLife& life : lives_) life.sampler.Take();
  for (ProcessSampler& sampler : workerSamplers_) sampler.Take();
  coordinator_.Take();
}

// Notes each server's memory and games as the level that CheckMemory compares with. A server gets
// one baseline; further calls pass it over until RestartServer clears it.
void LoadRun::TakeBaselines(double now, bool force) {
  for (std::size_t s = 0; s < lives_.size(); ++s) {
    ServerLife& life = lives_[s];
    // Unless forced, a server started at 100 s with a warm-up of 10 s is not read before 110 s.
    if (life.baseline || (!force && now < life.startedAt + options_.warmup)) continue;
    // If the process cannot be read, the baseline stays unset and the next call tries again.
    if (const auto sample = ProcessSampler::Read(servers_[s].pid())) {
      life.baseline = sample->residentBytes;
      life.gamesAtBaseline = GamesOf(s);
    }
  }
}

// Lets the clients play while it reads the workers' output, samples, reports progress and, if
// allowed, restarts servers. Returns false when a signal came or a restart failed, true when the
// time is up. It needs at least one worker, since their number divides the wait.
bool LoadRun::Play(double seconds, bool restarts) {
  const double start = Now();
  const double end = start + seconds;
  double nextSample = start + kSampleInterval;
  double nextProgress = start + kProgressInterval;
  // Shares about 20 ms among the workers: four get 5 ms each. From 21 on the division gives 0, and
  // the max keeps 1 ms, so the loop does not spin.
  const auto wait = std::chrono::milliseconds(std::max<long>(1, 20 / static_cast<long>(workers_.size())));
  while (Now() < end) {
    if (Interrupted()) return false;
    for (const auto& worker : workers_) worker->Drain(wait);
    const double now = Now();
    if (options_.soak) TakeBaselines(now, false);
    if (now >= nextSample) {
      Sample();
      // Moves on from the last due time and not from `now`, so a late pass does not shift all
      // later samples. The progress lines and the restarts keep their schedule the same way.
      nextSample += kSampleInterval;
    }
    if (now >= nextProgress) {
      int away = 0;
      long moves = 0;
      long games = 0;
      for (const auto& worker : workers_) {
        away += worker->status().away;
        moves += worker->status().moves;
      }
      for (std::size_t s = 0; s < servers_.size(); ++s) games += GamesOf(s);
      std::printf("  %6.0f s: %d of %zu seated, %d away, %ld moves measured, %ld games finished\n", now - start, Seated(), store_.users().size(),
                  away, moves, games);
      std::fflush(stdout);
      nextProgress += kProgressInterval;
    }
    // Restarts stop after two thirds of the soak, which leaves the last server time to warm up and
    // get a new baseline. With 600 s and a restart every 100 s they fall due at 100, 200 and 300
    // s; at 400 s the window is closed.
    if (restarts && options_.restartEvery > 0 && now >= nextRestart_ && now < soakStart_ + options_.duration * 2 / 3) {
      if (!RestartServer(restartNext_)) return false;
      restartNext_ = (restartNext_ + 1) % servers_.size();
      nextRestart_ += options_.restartEvery;
    }
  }
  return true;
}

// Replaces one server's process while the others play on; Play is blocked meanwhile. An unclean
// stop is noted in failedServer_, which fails the run at its end, but the restart goes on. If the
// store or the new process fails, false ends the play.
bool LoadRun::RestartServer(std::size_t index) {
  LoadServer& server = servers_[index];
  const double begun = Now();
  // Sent before the stop, so that the workers are told of the outage ahead of it.
  Broadcast("server-down " + std::to_string(index));
  if (!server.Stop()) {
    std::printf("  %s did not stop cleanly (see %s)\n", server.id().c_str(), server.logFile().c_str());
    failedServer_ = true;
  }
  const double stopped = Now();
  // Comes after the old process has been stopped and before the new one starts.
  if (const std::string error = store_.Reopen(index); !error.empty()) {
    std::printf("  %s: %s\n", server.id().c_str(), error.c_str());
    failedServer_ = true;
    return false;
  }
  if (const std::string error = server.Start(options_, backend_); !error.empty()) {
    std::printf("  %s\n", error.c_str());
    failedServer_ = true;
    return false;
  }
  ServerLife& life = lives_[index];
  // The new process has another pid, so the old sampler is of no use; its figures are dropped with
  // it.
  life.sampler = ProcessSampler(server.pid());
  life.sampler.Take();
  life.startedAt = Now();
  // The old baseline belongs to a process that is gone. Without the reset, CheckMemory would
  // compare two different processes.
  life.baseline.reset();
  ++life.restarts;
  ++restarts_;
  // Port and cert are sent again, so the workers need not rely on those in their plan.
  Broadcast("server " + std::to_string(index) + " " + std::to_string(server.ready().port) + " " + server.ready().cert);
  std::printf("  %6.0f s: restarted %s: stopped in %.1f s, open again with %u tables in %.1f s\n", begun - soakStart_, server.id().c_str(),
              stopped - begun, server.ready().tables, Now() - stopped);
  std::fflush(stdout);
  return true;
}

bool LoadRun::Settle() {
  const double begun = Now();
  Broadcast("settle");
  bool settled = true;
  // One minute, and a second more for each batch of players: 600 users in batches of 50 get 72 s
  // for each worker.
  const auto timeout = Millis(60.0 + static_cast<double>(store_.users().size()) / options_.joinBatch);
  for (const auto& worker : workers_) {
    if (!WaitFor(*worker, "settled", timeout)) {
      if (!Interrupted()) std::printf("worker %zu: not every player came back\n", worker->index() + 1);
      settled = false;
    }
  }
  std::printf("every player back at his seat after %.1f s\n", Now() - begun);
  std::fflush(stdout);
  return settled;
}

// All or nothing: one missing report drops the merged figures, since totals without a worker would
// look like a slower server. The worker's own wait is used here, not this class's WaitFor, so
// figures can still be collected after a signal.
std::optional<WorkerReport> LoadRun::Collect() {
  WorkerReport merged(servers_.size());
  for (const auto& worker : workers_) {
    const auto report = worker->Report(60s);
    if (!report) {
      std::printf("worker %zu sent no report (see %s)\n", worker->index() + 1, worker->logFile().c_str());
      return std::nullopt;
    }
    merged.Merge(*report);
  }
  return merged;
}

// Tells all workers first, so that they wind down side by side, then waits for each in turn. It
// too uses the worker's own wait, which a signal noted in signals_ does not cut short. An unclean
// end is printed but does not change the run's result.
void LoadRun::StopWorkers() {
  Broadcast("stop");
  for (const auto& worker : workers_) {
    if (!worker->WaitFor("stopped", 30s) || worker->Wait(30s) != 0) {
      std::printf("worker %zu did not stop cleanly (see %s)\n", worker->index() + 1, worker->logFile().c_str());
    }
  }
}

// Copies everything into the report, including the names of the log files, so the report can still
// be used after the processes have stopped.
LoadReport LoadRun::MakeReport(double seconds, const WorkerReport& measured) const {
  LoadReport report;
  report.seconds = seconds;
  report.seated = Seated();
  report.players = static_cast<int>(store_.users().size());
  report.measured = measured;
  for (std::size_t s = 0; s < servers_.size(); ++s) {
    LoadReport::Server server;
    server.id = servers_[s].id();
    for (const LoadStore::Table& table : store_.tables()) server.tables += table.server == s ? 1 : 0;
    server.players = server.tables * LoadStore::kPlayersPerTable;
    server.restarts = lives_[s].restarts;
    server.process = lives_[s].sampler.Summarize();
    server.logFiles = servers_[s].logFiles();
    report.servers.push_back(std::move(server));
  }
  for (std::size_t w = 0; w < workers_.size(); ++w) report.workers.push_back(LoadReport::Worker{workerPlayers_[w], workerSamplers_[w].Summarize()});
  report.coordinator = coordinator_.Summarize();
  return report;
}

// Needs the servers still running, because it reads their processes. A server that shrank counts
// as near. One without a baseline or a current reading is reported as not measured and does not
// count against the run.
bool LoadRun::CheckMemory() const {
  bool near = true;
  std::printf("servers' memory, after the warm-up and at the end with every player back:\n");
  for (std::size_t s = 0; s < servers_.size(); ++s) {
    const ServerLife& life = lives_[s];
    const auto end = ProcessSampler::Read(servers_[s].pid());
    if (!life.baseline || !end) {
      std::printf("  %s: not measured (restarted too late)\n", servers_[s].id().c_str());
      continue;
    }
    const std::int64_t growth = end->residentBytes - *life.baseline;
    // Only the games since the baseline, so that the bytes a game cover the same span as the
    // growth.
    const long games = GamesOf(s) - life.gamesAtBaseline;
    const auto slack = std::max<std::int64_t>(kMemorySlackBytes, static_cast<std::int64_t>(kMemorySlackShare * static_cast<double>(*life.baseline)));
    const bool ok = growth <= slack;
    near = near && ok;
    std::printf("  %s: %.1f MiB after its warm-up, %.1f MiB at the end, %+.1f MiB over %ld games (%+.0f bytes a game): %s\n",
                servers_[s].id().c_str(), Megabytes(*life.baseline), Megabytes(end->residentBytes), Megabytes(growth), games,
                games > 0 ? static_cast<double>(growth) / static_cast<double>(games) : 0.0, ok ? "near" : "GROWN");
  }
  std::fflush(stdout);
  return near;
}

// Carries out the whole run and returns the exit code: 0 when every check passed, otherwise 1. If
// joining or the warm-up fails or is interrupted, the workers are stopped and nothing is measured.
int LoadRun::Run() {
  std::printf("seka-load: %d tables, %zu players, %zu server%s, %d worker%s (tick rate %g, %s game waits, think time up to %g ms)\n",
              options_.tables, store_.users().size(), servers_.size(), servers_.size() == 1 ? "" : "s", options_.workerCount(),
              options_.workerCount() == 1 ? "" : "s", options_.tickRate, options_.fastWaits ? "short" : "the game's own", options_.thinkTime * 1000);
  for (const LoadServer& server : servers_) std::printf("  %s: pid %d, port %d\n", server.id().c_str(), static_cast<int>(server.pid()), server.ready().port);
  std::fflush(stdout);
  if (const std::string error = StartWorkers(); !error.empty()) {
    std::printf("%s\n", error.c_str());
    return 1;
  }
  if (!(options_.memory ? JoinMeasuringMemory() : AwaitJoined())) {
    StopWorkers();
    return 1;
  }
  for (ServerLife& life : lives_) life.startedAt = Now() - options_.warmup;
  if (!options_.memory && !Play(options_.warmup, false)) {
    StopWorkers();
    return 1;
  }

  Sample();
  // The samplers start over just before "measure" is sent, to keep joining and warm-up out of the
  // figures.
  for (ServerLife& life : lives_) life.sampler.Restart();
  for (ProcessSampler& sampler : workerSamplers_) sampler.Restart();
  coordinator_.Restart();
  if (options_.soak) {
    TakeBaselines(Now(), true);
    std::printf("soak for %.0f s: %.2f players leave their table a second (back 2-10 s later), %.2f connections drop a second (back 1-5 s "
                "later), ",
                options_.duration, options_.leaveRate, options_.dropRate);
    if (options_.restartEvery > 0) {
      std::printf("a server restarts every %.0f s in turn for the first %.0f s (its tables stop and open again)\n", options_.restartEvery,
                  options_.duration * 2 / 3);
    } else {
      std::printf("no server restarts\n");
    }
    std::fflush(stdout);
  }
  Broadcast("measure");
  if (!options_.soak) {
    std::printf("measuring for %.0f s\n", options_.duration);
    std::fflush(stdout);
  }
  const double start = Now();
  soakStart_ = start;
  nextRestart_ = start + options_.restartEvery;
  bool ok = Play(options_.duration, options_.soak);
  bool settled = true;
  // Only after a full play: an interrupted run has already failed through `ok`, so waiting for the
  // players would just delay its end. If some do not come back, the run still plays on and prints
  // its figures.
  if (ok && options_.soak) {
    settled = Settle();
    ok = Play(kSettledPlay, false);
  }
  Sample();
  // The time that really passed, which the rates are divided by. It is shorter than the duration
  // after a signal, and in a soak it includes the settling and the play after it.
  const double measured = Now() - start;
  const auto report = Collect();
  if (!report) {
    StopWorkers();
    return 1;
  }
  const LoadReport figures = MakeReport(measured, *report);
  figures.Print();
  // Must come before the servers are stopped below. Without a soak there is no growth to judge, so
  // the check counts as passed.
  const bool memoryNear = !options_.soak || CheckMemory();
  if (options_.soak) {
    // An event that no worker reported has no entry in the map, so it counts as 0.
    const auto count = [&report](const char* name) {
      const auto found = report->events.find(name);
      return found == report->events.end() ? 0L : found->second;
    };
    const auto perMinute = [measured](double n) { return 60.0 * n / measured; };
    std::printf("churn performed: %ld leaves, %ld connections dropped, %ld reconnections, %d server restarts (%.1f, %.1f, %.1f and %.2f a "
                "minute)\n",
                count("leaves"), count("connections dropped"), count("reconnections"), restarts_, perMinute(count("leaves")),
                perMinute(count("connections dropped")), perMinute(count("reconnections")), perMinute(restarts_));
  }
  // Taken while the players are still at their tables, before the workers are told to stop.
  const int seated = Seated();
  StopWorkers();

  bool stopped = true;
  for (LoadServer& server : servers_) {
    if (!server.Stop()) {
      std::printf("%s did not stop cleanly (see %s)\n", server.id().c_str(), server.logFile().c_str());
      stopped = false;
    }
  }
  // Read after the servers have stopped, so that lines written while closing are counted too. The
  // number of errors is shown but does not decide the result.
  figures.PrintLogs();
  bool chipsExact = true;
  if (options_.soak) {
    // The audit has to wait until the servers have stopped and their tables are closed.
    const ChipAudit audit = store_.Audit();
    chipsExact = audit.Exact();
    std::printf("chips in the store after every table closed: %s\n", audit.Describe().c_str());
  }
  const bool everyoneSeated = seated == static_cast<int>(store_.users().size());
  // Without a soak, `settled`, `memoryNear` and `chipsExact` keep their true and no server was
  // restarted, so the result rests on the full play, a clean stop and everyone being seated.
  const bool passed = ok && settled && stopped && !failedServer_ && memoryNear && chipsExact && everyoneSeated;
  if (options_.soak) std::printf("soak %s\n", passed ? "passed" : "FAILED");
  std::fflush(stdout);
  return passed ? 0 : 1;
}
