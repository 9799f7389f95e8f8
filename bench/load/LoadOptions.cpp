/*
 * Turns the command line into the settings of a load run. Tables map each option name to its least
 * value and to the member it fills, so one loop checks and stores them all. After the loop come
 * the steps that depend on several options: unit conversion, the limits set by the number of
 * tables, and the soak's default rates. The first bad argument ends the parse with a message.
 */
#include "LoadOptions.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string_view>
#include <thread>

// The defaults and units are written out by hand here, so a change to a default, or to the
// formulas in workerCount and Parse, has to be repeated in this text.
const char* LoadOptions::HelpText() {
  return "Usage: seka-load [options]\n"
         "\n"
         "Load driver of the table server: creates a store with N swara tables and 6 x N users, starts\n"
         "K seka-servers on it (TLS on loopback) with the tables spread over them, and joins 6 x N\n"
         "wire-level clients (six at each table, each a scripted player) from worker processes of its\n"
         "own. It lets them play and reports, for each server and in total: moves per second, the time\n"
         "from sending a move command to receiving the state change that shows it (p50, p99, p99.9,\n"
         "max), games per second, and each server's CPU and resident memory; and its own CPU, memory\n"
         "and the time of a pass over a worker's clients (what it adds to a measured time at most).\n"
         "It raises its descriptor limit as far as allowed; the servers and workers inherit it.\n"
         "\n"
         "With --soak it runs for --duration seconds while players leave their tables and come back,\n"
         "connections drop and come back, and the servers are restarted in turn (their tables stop\n"
         "and open again), at the rates it prints; then it stops everything and checks in the store\n"
         "that every chip is where it belongs, and that each server's memory is back near its level\n"
         "after the warm-up. It exits with 1 when a check fails.\n"
         "\n"
         "SIGINT or SIGTERM ends the run early: it reports the figures measured so far, stops its\n"
         "workers, its servers and the backend, and exits with 1.\n"
         "\n"
         "Options:\n"
         "  --tables N           tables of six players (default 10)\n"
         "  --servers K          table servers (default 1)\n"
         "  --workers W          processes running the clients (default: one per 2,000 clients, at most\n"
         "                       half the cores)\n"
         "  --warmup S           seconds of play before measuring (default 10)\n"
         "  --duration S         seconds measured, or of the soak (default 30)\n"
         "  --server FILE        the seka-server to start (default: the one of this build)\n"
         "  --tick-rate N        the servers' frames per second (default 60, their own default)\n"
         "  --turn-time S        seconds of a turn (default 20)\n"
         "  --start-delay S      countdown before a game, seconds (default 5)\n"
         "  --fast               short game waits (deal 0.1 s a player, end step 0.3 s, swara countdown\n"
         "                       1 s) instead of the game's own, so that more moves are made\n"
         "  --join-batch N       connections a worker begins at once while joining (default 50:\n"
         "                       a server makes every handshake on its one thread, and a larger burst\n"
         "                       over all the workers can pass the clients' 10 s limit to connect)\n"
         "  --seed N             the players' choices (default 1)\n"
         "  --think-time MS      before each look at the table once he may act, a player waits a time\n"
         "                       drawn evenly up to MS milliseconds (default 0: he acts at once, on the\n"
         "                       state that the server sent at the end of a frame)\n"
         "  --work-dir DIR       where the store and server files go (default: a temporary folder)\n"
         "  --keep               keep the work folder\n"
         "  --memory             the players first only connect (TLS, nothing sent) and the servers'\n"
         "                       memory is read, then again once they sit and play: what an idle and\n"
         "                       a seated connection cost a server\n"
         "  --soak               the soak (see above)\n"
         "  --leave-rate R       players leaving their table per second, over all (default: each\n"
         "                       player every 10 minutes); each comes back 2-10 s later\n"
         "  --drop-rate R        connections dropped per second, over all (default: each player every\n"
         "                       5 minutes); each comes back 1-5 s later\n"
         "  --restart-every S    seconds between two server restarts, in turn, during the first two\n"
         "                       thirds of the soak (default: each server about twice; 0: none)\n"
         "  --help               show this text\n";
}

namespace {

// Accepts a text only if all of it is one finite number not below the minimum; otherwise `out`
// keeps its value.
bool Number(std::string_view text, double min, double& out) {
  // strtod needs a terminating zero, which a string_view does not promise.
  const std::string copy(text);
  char* end = nullptr;
  const double value = std::strtod(copy.c_str(), &end);
  // The end pointer must have reached the terminator, so "10s" is refused. An empty text would
  // pass that test, hence its own check; strtod also reads "inf" and "nan", which isfinite turns
  // away.
  if (copy.empty() || *end != '\0' || !std::isfinite(value) || value < min) return false;
  out = value;
  return true;
}

}  // namespace

// A count that was given wins over the computed one, even above half the cores.
int LoadOptions::workerCount() const {
  if (workers > 0) return workers;
  // hardware_concurrency may return 0 when it does not know. At least 2 keeps cores / 2 at 1 or
  // more, as clamp needs an upper bound not below the lower one.
  const int cores = static_cast<int>(std::max(2u, std::thread::hardware_concurrency()));
  // Rounds up: 2,001 clients give 2 workers. With 9,000 clients on 8 cores, 5 would be wanted and
  // 4 are used.
  return std::clamp((clients() + 1999) / 2000, 1, cores / 2);
}

// Empty means an error, described in `message`. Help is not an error: it returns options with
// `exitNow` set and the text in `message`, so the caller has to look at `exitNow` before starting
// a run.
std::optional<LoadOptions> LoadOptions::Parse(int argc, char** argv, std::string& message, bool& exitNow) {
  LoadOptions options;
  exitNow = false;
  // Options with a number, with the least value each takes.
  const std::map<std::string_view, std::pair<double, double*>> reals{
      {"--warmup", {0, &options.warmup}},        {"--duration", {1, &options.duration}},         {"--tick-rate", {1, &options.tickRate}},
      {"--turn-time", {1, &options.turnTime}},   {"--start-delay", {0, &options.timeToStartMatch}}, {"--leave-rate", {0, &options.leaveRate}},
      {"--drop-rate", {0, &options.dropRate}},   {"--restart-every", {0, &options.restartEvery}},
      {"--think-time", {0, &options.thinkTime}}};
  // Whole numbers, with the least value each takes.
  const std::map<std::string_view, std::pair<int, int*>> wholes{{"--tables", {1, &options.tables}},
                                                                {"--servers", {1, &options.servers}},
                                                                {"--workers", {1, &options.workers}},
                                                                {"--join-batch", {1, &options.joinBatch}}};
  // Like the two maps above, this one points into `options`, so a match writes straight to the
  // member. An option given twice keeps its last value.
  const std::map<std::string_view, bool*> flags{{"--fast", &options.fastWaits}, {"--keep", &options.keep}, {"--soak", &options.soak}, {"--memory", &options.memory}};
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Help returns as soon as it is met, skipping the checks after the loop; a bad argument before
    // it is still reported instead.
    if (arg == "--help" || arg == "-h") {
      message = HelpText();
      exitNow = true;
      return options;
    }
    // Flags are handled before a value is asked for, so one may stand last on the command line.
    if (const auto flag = flags.find(arg); flag != flags.end()) {
      *flag->second = true;
      continue;
    }
    if (i + 1 >= argc) {
      message = std::string(arg) + " needs a value (see --help)";
      return std::nullopt;
    }
    // The next argument is taken as the value whatever it looks like: in "--tables --fast" the
    // number check gets "--fast" and refuses it.
    const std::string_view value = argv[++i];
    if (const auto found = reals.find(arg); found != reals.end()) {
      if (!Number(value, found->second.first, *found->second.second)) {
        message = std::string(arg) + " needs a number of at least " + std::to_string(static_cast<int>(found->second.first));
        return std::nullopt;
      }
    } else if (const auto whole = wholes.find(arg); whole != wholes.end() || arg == "--seed") {
      // The seed shares the whole-number checks but not the map, whose pointers are to int while
      // the seed is stored in 64 bits. Its least value is 0.
      const int least = whole != wholes.end() ? whole->second.first : 0;
      double number = 0;
      // The number is read as a double, so "1e3" is accepted as 1000 and "2.5" fails the floor
      // test. The upper bound keeps the cast to int in range.
      if (!Number(value, least, number) || number != std::floor(number) || number > 1e9) {
        message = std::string(arg) + " needs a whole number of at least " + std::to_string(least);
        return std::nullopt;
      }
      if (whole != wholes.end()) {
        *whole->second.second = static_cast<int>(number);
      } else {
        options.seed = static_cast<std::uint64_t>(number);
      }
    } else if (arg == "--server") {
      options.serverBinary = value;
    } else if (arg == "--work-dir") {
      options.workDirectory = value;
    } else {
      message = "unknown option " + std::string(arg) + " (see --help)";
      return std::nullopt;
    }
  }
  // From milliseconds to seconds: 250 becomes 0.25. Done after the loop, so it happens once even
  // if the option is repeated.
  options.thinkTime /= 1000;
  // Each server must be able to get at least one table.
  if (options.servers > options.tables) {
    message = "--servers " + std::to_string(options.servers) + " is more than the tables (" + std::to_string(options.tables) + ")";
    return std::nullopt;
  }
  // Too many workers are lowered, not refused as servers are: 8 workers for 3 tables become 3.
  if (options.workerCount() > options.tables) options.workers = options.tables;
  if (options.soak) {
    const double players = options.clients();
    // A negative value marks a rate that was not given, since the parser refuses negatives; a
    // given 0 therefore stays 0. For 60 players the defaults are 0.1 leaves and 0.2 drops per
    // second.
    if (options.leaveRate < 0) options.leaveRate = players / 600;
    if (options.dropRate < 0) options.dropRate = players / 300;
    // Spreads two restarts of each server over the first two thirds of the run: 3,600 seconds with
    // 2 servers gives 2,400 / 4, one restart every 600 seconds.
    if (options.restartEvery < 0) options.restartEvery = options.duration * 2 / 3 / (2.0 * options.servers);
  }
  return options;
}
