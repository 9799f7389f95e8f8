/*
 * Drives the players of one worker from a single loop: Run joins them in batches, repeats Cycle
 * until a stop command or the end of the input, then closes their connections. Cycle sleeps until
 * the network or a due time needs it, polls the seats and steps them; about every tenth of a
 * second it makes a full pass, which also takes commands and handles churn, reconnections and
 * status lines. Figures collect in one window, which "measure" starts afresh and "report" prints,
 * while the game counts run on for the worker's whole life.
 */
#include "LoadWorker.h"

#include <chrono>
#include <cstdio>
#include <map>
#include <sstream>

#include "FramePump.h"
#include "Networking/Poker/PokerTableController.h"
#include "net/tls/PollReadyHandlers.h"
#include "net/tls/TlsClientGroup.h"

namespace {

// A pass over every client (retries, churn, reconnections, commands) this often.
constexpr double kFullPassInterval = 0.1;
constexpr double kStatusInterval = 1;
// The engine's frame releases destroyed replicas; the clients keep their own clock.
constexpr double kFrameInterval = 5;
constexpr double kJoinBatchTimeout = 120;
// Seconds a player waits before he tries again after a connection failed.
constexpr double kRetryAfterLoss = 2;
constexpr double kLeaveDeadline = 5;
// Seconds away after leaving the table, after a dropped connection.
constexpr double kLeaveAwayMin = 2;
constexpr double kLeaveAwayMax = 10;
constexpr double kDropAwayMin = 1;
constexpr double kDropAwayMax = 5;
// Players who come back to a restarted server spread over this many seconds.
constexpr double kComebackSpread = 2;

// The times in this worker are seconds since this moment, on a clock that never goes back.
const std::chrono::steady_clock::time_point kEpoch = std::chrono::steady_clock::now();

// Flushed at each line: a piped stdout is buffered in blocks, and a reader waiting for the line
// would not get it yet.
void Say(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

}  // namespace

LoadWorker::LoadWorker(LoadPlan plan, FramePump& pump)
    : plan_(std::move(plan)),
      pump_(pump),
      group_(std::make_shared<net::TlsClientGroup>(net::TlsClientGroup::Polling::ByOwner)),
      input_(0),
      random_(plan_.seed),
      window_(plan_.servers.size()),
      games_(plan_.servers.size(), 0) {
  for (const LoadPlan::Server& server : plan_.servers) servers_.push_back(ServerState{server, 0, true});
  std::map<std::size_t, std::size_t> slots;
  for (const LoadPlan::Player& player : plan_.players) {
    // Gives each table number a dense index into tables_, in order of first sight: players of
    // tables 4, 4 and 9 get slots 0, 0 and 1.
    const auto [slot, added] = slots.try_emplace(player.table, tables_.size());
    if (added) tables_.emplace_back();
    tables_[slot->second].seats.push_back(seats_.size());
    tableOfSeat_.push_back(slot->second);
    seats_.emplace_back(player, plan_);
  }
  failed_.assign(seats_.size(), false);
  // -1 stands for no pending wake-up.
  wakeAt_.assign(seats_.size(), -1);
}

LoadWorker::~LoadWorker() = default;

double LoadWorker::Now() const { return std::chrono::duration<double>(std::chrono::steady_clock::now() - kEpoch).count(); }

double LoadWorker::Uniform(double low, double high) { return std::uniform_real_distribution<double>(low, high)(random_); }

// The mean gap is 1 / rate, so 0.5 a second gives 2 seconds on average. A rate of 0 or less turns
// the event off, as 1e18 seconds lies beyond any run.
double LoadWorker::Exponential(double rate) { return rate > 0 ? std::exponential_distribution<double>(rate)(random_) : 1e18; }

void LoadWorker::Cycle() {
  const double until = wakes_.empty() ? nextFull_ : std::min(nextFull_, wakes_.top().first);
  const double wait = until - Now();
  std::size_t ran = 0;
  // The cast drops the fraction and the added microsecond makes up for it, so that the sleep does
  // not end just short of the due time: 2.5 microseconds become 3.
  if (wait > 0) ran += group_->io().run_one_for(std::chrono::microseconds(static_cast<long>(wait * 1e6) + 1));
  ran += net::PollReadyHandlers(group_->io());
  const double begun = Now();
  const bool full = begun >= nextFull_;
  const bool due = !wakes_.empty() && wakes_.top().first <= begun;
  // A wake-up with nothing to do leaves here, before it could count as a measured pass.
  if (ran == 0 && !full && !due) return;
  if (ran > 0 || full) {
    for (std::size_t i = 0; i < seats_.size(); ++i) {
      const bool arrived = seats_[i].Poll(begun);
      // Between full passes only seats with new data are stepped. The clock is read again for
      // each, since the seats before it took time.
      if (arrived || full) Step(i, Now());
    }
  }
  Wake();
  if (full) {
    nextFull_ = begun + kFullPassInterval;
    Chores(begun);
  }
  if (measuring_) {
    const double took = Now() - begun;
    window_.passes.Add(took);
    if (full) window_.fullPasses.Add(took);
  }
}

// Queued wake-ups cannot be withdrawn, so a changed one is queued besides the old, and wakeAt_
// tells which counts. If seat 3 was due at 5.0 and a step moved it to 7.0, the entry for 5.0 comes
// up, differs from 7.0 and is skipped.
void LoadWorker::Wake() {
  while (!wakes_.empty() && wakes_.top().first <= Now()) {
    const auto [at, seat] = wakes_.top();
    wakes_.pop();
    if (wakeAt_[seat] != at) continue;  // stepped since, or due again later
    // Cleared before the step, which may queue the seat's next wake-up.
    wakeAt_[seat] = -1;
    Step(seat, Now());
  }
}

void LoadWorker::Step(std::size_t index, double now) {
  LoadSeat& seat = seats_[index];
  if (seat.state() == LoadSeat::State::Away || seat.client() == nullptr) return;
  LoadClient& client = *seat.client();
  Record(index, client.Act(now));
  // Queued only when the time has changed; otherwise every step would add the same entry again.
  if (const auto wake = client.wakeAt(); wake && *wake != wakeAt_[index]) {
    wakeAt_[index] = *wake;
    wakes_.emplace(*wake, index);
  }
  // Tested before the leaving states, so a connection that fails while its player is leaving is
  // counted as lost, not as a leave.
  if (client.phase() == LoadClient::Phase::Failed) {
    Lost(index, now);
    return;
  }
  if (seat.state() == LoadSeat::State::Leaving && (client.phase() == LoadClient::Phase::Left || now >= seat.leaveDeadline())) {
    ++window_.events[client.phase() == LoadClient::Phase::Left ? "left the table" : "asked to leave, no answer"];
    seat.GoAway(now, now + Uniform(kLeaveAwayMin, kLeaveAwayMax));
  } else if (seat.state() == LoadSeat::State::Connected && client.phase() == LoadClient::Phase::Left) {
    ++window_.events["seat not granted after 3 requests: left the table and came back"];
    seat.GoAway(now, now + kRetryAfterLoss);
  }
}

void LoadWorker::Record(std::size_t index, const PokerBot::Step& step) {
  const LoadSeat& seat = seats_[index];
  const std::size_t server = seat.player().server;
  if (step.completed && step.completed->IsMove()) {
    window_.servers[server].allMoves.Add(step.completedAfter);
    window_.servers[server].byMove[static_cast<int>(step.completed->kind)].Add(step.completedAfter);
  }
  if (step.abandoned) ++window_.retried;
  TableWatch& watch = tables_[tableOfSeat_[index]];
  // Only the table's one observer goes on to count games; otherwise a finished game would be
  // counted once for each seat that saw it.
  if (!watch.observed || watch.observer != index || seat.client() == nullptr) return;
  const PokerTableController* table = seat.client()->table();
  const bool playing = table != nullptr && table->IsPlaying();
  if (watch.wasPlaying && !playing) {
    ++window_.servers[server].games;
    // Kept apart from the window, which "measure" empties: the status lines report this running
    // total.
    ++games_[server];
  }
  watch.wasPlaying = playing;
}

// Outside a soak the player is out for good; his failed client stays in place and brings later
// steps here again, so failed_ keeps him from being counted twice. In a soak he goes away and
// Reconnect brings him back.
void LoadWorker::Lost(std::size_t index, double now) {
  LoadSeat& seat = seats_[index];
  const std::string why = seat.client()->failure();
  if (!plan_.soak) {
    if (!failed_[index]) ++window_.events["failed: " + why];
    failed_[index] = true;
    return;
  }
  const ServerState& server = servers_[seat.player().server];
  // The restart is the cause if the server is marked down, or if the connection belongs to an
  // earlier life: made at generation 1 while the server is now at 2.
  const bool restart = !server.up || seat.generation() < server.generation;
  ++window_.events[restart ? "connections closed by a server restart" : "lost: " + why];
  seat.GoAway(now, now + (restart ? 0 : kRetryAfterLoss));
}

// Keeps an observer as long as he sees the table, else picks the first seat that does. wasPlaying
// starts from the new observer's own view, so the handover is not taken for the end of a game.
void LoadWorker::WatchTables() {
  for (TableWatch& watch : tables_) {
    const auto sees = [this](std::size_t seat) {
      const LoadClient* client = seats_[seat].client();
      return seats_[seat].state() != LoadSeat::State::Away && client != nullptr && client->table() != nullptr;
    };
    if (watch.observed && sees(watch.observer)) continue;
    watch.observed = false;
    for (std::size_t seat : watch.seats) {
      if (!sees(seat)) continue;
      watch.observer = seat;
      watch.observed = true;
      watch.wasPlaying = seats_[seat].client()->table()->IsPlaying();
      break;
    }
  }
}

// Tries up to 20 random seats and gives npos if none is playing. With half the seats playing, all
// 20 miss about once in a million calls.
std::size_t LoadWorker::RandomSeated() {
  if (seats_.empty()) return std::string::npos;
  std::uniform_int_distribution<std::size_t> pick(0, seats_.size() - 1);
  for (int tries = 0; tries < 20; ++tries) {
    const std::size_t seat = pick(random_);
    if (seats_[seat].Seated()) return seat;
  }
  return std::string::npos;
}

// Each next time is counted from the previous due time, not from `now`, so a late pass catches up
// and the rate holds: at 100 a second, a pass after 0.1 seconds handles about 10 events. An event
// that finds no seated player is dropped.
void LoadWorker::Churn(double now) {
  while (now >= nextLeave_) {
    nextLeave_ += Exponential(plan_.leaveRate);
    if (const std::size_t seat = RandomSeated(); seat != std::string::npos) {
      seats_[seat].Leave(now + kLeaveDeadline);
      ++window_.events["leaves"];
    }
  }
  while (now >= nextDrop_) {
    nextDrop_ += Exponential(plan_.dropRate);
    if (const std::size_t seat = RandomSeated(); seat != std::string::npos) {
      seats_[seat].GoAway(now, now + Uniform(kDropAwayMin, kDropAwayMax));
      ++window_.events["connections dropped"];
    }
  }
}

// With a batch of 50, a pass 0.1 seconds after the last one adds 5 to the budget. The cap of 50
// keeps a quiet spell from saving up a larger burst, and a fraction below 1 carries over to the
// next pass.
void LoadWorker::Reconnect(double now) {
  if (!joined_ || stopping_) return;
  // As many connections a second as the join batch, so that a restart's comeback is paced.
  reconnectBudget_ = std::min(static_cast<double>(plan_.joinBatch), reconnectBudget_ + (now - lastChores_) * plan_.joinBatch);
  for (std::size_t i = 0; i < seats_.size() && reconnectBudget_ >= 1; ++i) {
    LoadSeat& seat = seats_[i];
    if (seat.state() != LoadSeat::State::Away || failed_[i]) continue;
    const ServerState& server = servers_[seat.player().server];
    // Settling cuts short the time away, but a server that is down still has to be waited for.
    if (!server.up || (now < seat.awayUntil() && !settling_)) continue;
    seat.Connect(server.address, server.generation, group_);
    reconnectBudget_ -= 1;
    ++window_.events["reconnections"];
  }
}

bool LoadWorker::AllSeated() const {
  for (const LoadSeat& seat : seats_) {
    if (!seat.Seated()) return false;
  }
  return true;
}

void LoadWorker::Chores(double now) {
  while (const auto line = input_.Next()) HandleCommand(*line, now);
  // A closed input counts as "stop", so the worker does not outlive a coordinator that is gone.
  if (input_.ended()) stopping_ = true;
  if (churning_) Churn(now);
  Reconnect(now);
  // Set after Reconnect, which measures the time since the last chores with it.
  lastChores_ = now;
  WatchTables();
  if (settling_ && !settledSaid_ && AllSeated()) {
    Say("settled");
    settledSaid_ = true;
  }
  if (now >= nextFrame_) {
    const double begun = Now();
    pump_.Step();
    if (measuring_) window_.frames.Add(Now() - begun);
    nextFrame_ = now + kFrameInterval;
  }
  if (now >= nextStatus_) {
    PrintStatus();
    nextStatus_ = now + kStatusInterval;
  }
}

void LoadWorker::HandleCommand(const std::string& line, double now) {
  std::istringstream words(line);
  std::string command;
  words >> command;
  if (command == "measure") {
    // Drops what was collected while joining and warming up.
    window_ = WorkerReport(servers_.size());
    measuring_ = true;
    if (plan_.soak) {
      churning_ = true;
      nextLeave_ = now + Exponential(plan_.leaveRate);
      nextDrop_ = now + Exponential(plan_.dropRate);
    }
  } else if (command == "settle") {
    churning_ = false;
    settling_ = true;
    settledSaid_ = false;
  } else if (command == "report") {
    measuring_ = false;
    PrintReport();
  } else if (command == "stop") {
    stopping_ = true;
  } else if (command == "join") {
    released_ = true;
  } else if (command == "server-down" || command == "server") {
    std::size_t index = 0;
    if (!(words >> index) || index >= servers_.size()) return;
    ServerState& server = servers_[index];
    if (command == "server-down") {
      server.up = false;
      return;
    }
    LoadPlan::Server address;
    // Read into a separate value, so a malformed line leaves the server's entry unchanged.
    if (!(words >> address.port >> address.cert)) return;
    server.address = address;
    // Marks the connections made so far as belonging to the earlier life, which is how Lost
    // recognises them.
    ++server.generation;
    server.up = true;
    // The players of the restarted server come back over a couple of seconds.
    for (LoadSeat& seat : seats_) {
      // These seats have no client left, so GoAway only sets a new time away. A player whose lost
      // connection has not been noticed yet is not touched here; Lost sends him away with no wait.
      if (seat.player().server == index && seat.state() == LoadSeat::State::Away) seat.GoAway(now, now + Uniform(0, kComebackSpread));
    }
  }
}

void LoadWorker::PrintStatus() const {
  int seated = 0;
  int away = 0;
  int failed = 0;
  for (std::size_t i = 0; i < seats_.size(); ++i) {
    seated += seats_[i].Seated() ? 1 : 0;
    away += seats_[i].state() == LoadSeat::State::Away ? 1 : 0;
    failed += failed_[i] ? 1 : 0;
  }
  std::string games;
  std::uint64_t moves = 0;
  for (std::size_t s = 0; s < games_.size(); ++s) {
    if (s > 0) games += ',';
    games += std::to_string(games_[s]);
    moves += window_.servers[s].allMoves.count();
  }
  // `moves` counts since the last "measure", `games` since the worker started, with one number for
  // each server in plan order, as in games=12,9.
  Say("status seated=" + std::to_string(seated) + " away=" + std::to_string(away) + " failed=" + std::to_string(failed) +
      " moves=" + std::to_string(moves) + " games=" + games);
}

void LoadWorker::PrintReport() const {
  for (const std::string& line : window_.ToLines()) std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

// False on a timeout or a stop. The stop command itself is read by the chores within Cycle, so it
// takes effect during these waits too.
bool LoadWorker::CycleUntil(const std::function<bool()>& done, double seconds) {
  const double deadline = Now() + seconds;
  while (!done()) {
    if (Now() >= deadline || stopping_) return false;
    Cycle();
  }
  return true;
}

void LoadWorker::Join() {
  // Has to be at least 1, since the loop below advances by it.
  const std::size_t batch = static_cast<std::size_t>(plan_.joinBatch);
  const auto joining = [this](std::size_t i) {
    const LoadClient* client = seats_[i].client();
    // A failed client no longer counts as joining, so one bad connection does not hold up its
    // batch.
    if (client == nullptr || client->phase() != LoadClient::Phase::Joining) return false;
    // A held client has done its part once connected.
    return !plan_.idleFirst || released_ || !client->connected();
  };
  for (std::size_t first = 0; first < seats_.size(); first += batch) {
    const std::size_t end = std::min(seats_.size(), first + batch);
    for (std::size_t i = first; i < end; ++i) {
      const ServerState& server = servers_[seats_[i].player().server];
      seats_[i].Connect(server.address, server.generation, group_, plan_.idleFirst);
    }
    // The result is ignored: after 120 seconds the next batch starts, and the stragglers go on
    // joining beside it.
    CycleUntil(
        [&] {
          for (std::size_t i = first; i < end; ++i) {
            if (joining(i)) return false;
          }
          return true;
        },
        kJoinBatchTimeout);
  }
  if (plan_.idleFirst) {
    int connected = 0;
    for (const LoadSeat& seat : seats_) connected += seat.client() != nullptr && seat.client()->connected() ? 1 : 0;
    Say("connected " + std::to_string(connected) + " of " + std::to_string(seats_.size()));
    // In effect without a limit: only "join" or a stop ends it, so the coordinator can take its
    // time while the connections are idle.
    CycleUntil([this] { return released_; }, 1e9);
    for (LoadSeat& seat : seats_) {
      if (seat.client() != nullptr) seat.client()->Release();
    }
    // Now everyone joins at once, so the limit covers all the batches: 250 seats in batches of 100
    // get 120 * (1 + 2) = 360 seconds.
    CycleUntil(
        [&] {
          for (std::size_t i = 0; i < seats_.size(); ++i) {
            if (joining(i)) return false;
          }
          return true;
        },
        kJoinBatchTimeout * (1 + static_cast<double>(seats_.size() / batch)));
  }
  int seated = 0;
  std::map<std::string, int> failures;
  for (const LoadSeat& seat : seats_) {
    seated += seat.Seated() ? 1 : 0;
    if (seat.client() != nullptr && seat.client()->phase() == LoadClient::Phase::Failed) ++failures[seat.client()->failure()];
  }
  // Each reason once, with how many players it stopped.
  std::string failure;
  for (const auto& [why, count] : failures) failure += (failure.empty() ? "" : "; ") + why + " (" + std::to_string(count) + ")";
  // Reconnect does nothing until this is set, so it cannot connect seats that are still waiting
  // for their batch.
  joined_ = true;
  Say("joined seated=" + std::to_string(seated) + " of=" + std::to_string(seats_.size()) + (failure.empty() ? "" : " failure=" + failure));
}

int LoadWorker::Run() {
  lastChores_ = Now();
  Join();
  while (!stopping_) Cycle();
  const double now = Now();
  // Moves each open client to its seat's closing list. Only the polls of Cycle serve that list, so
  // the loop below has to follow.
  for (LoadSeat& seat : seats_) seat.GoAway(now, now + 1e9);
  // The closes leave in an orderly way over a few polls.
  const double end = now + 2;
  while (Now() < end) Cycle();
  Say("stopped");
  // Failed players do not change the exit code; they are told in the joined and status lines.
  return 0;
}
