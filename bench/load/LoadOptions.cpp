#include "LoadOptions.h"

#include <cmath>
#include <cstdlib>
#include <map>
#include <string_view>

const char* LoadOptions::HelpText() {
  return "Usage: seka-load [options]\n"
         "\n"
         "Load driver of the table server: creates a store with N swara tables and 6 x N users, starts\n"
         "seka-server on it (TLS on loopback), joins 6 x N wire-level clients from this one process (six\n"
         "at each table, each a scripted player), lets them play, and reports what it measured:\n"
         "moves per second, the time from sending a move command to receiving the state change that\n"
         "shows it (p50, p99, by move), games finished, and the server's CPU and resident memory\n"
         "(sampled from /proc). It raises its descriptor limit as far as allowed; the server inherits it.\n"
         "\n"
         "Options:\n"
         "  --tables N           tables of six players (default 10)\n"
         "  --warmup S           seconds of play before measuring (default 10)\n"
         "  --duration S         seconds measured (default 30)\n"
         "  --server FILE        the seka-server to start (default: the one of this build)\n"
         "  --tick-rate N        the server's frames per second (default 60, its own default)\n"
         "  --turn-time S        seconds of a turn (default 20)\n"
         "  --start-delay S      countdown before a game, seconds (default 5)\n"
         "  --fast               short game waits (deal 0.1 s a player, end step 0.3 s, swara countdown\n"
         "                       1 s) instead of the game's own, so that more moves are made\n"
         "  --join-batch N       connections begun at once while joining (default 200)\n"
         "  --seed N             the players' choices (default 1)\n"
         "  --work-dir DIR       where the store and server files go (default: a temporary folder)\n"
         "  --keep               keep the work folder\n"
         "  --help               show this text\n";
}

namespace {

bool Number(std::string_view text, double min, double& out) {
  const std::string copy(text);
  char* end = nullptr;
  const double value = std::strtod(copy.c_str(), &end);
  if (copy.empty() || *end != '\0' || !std::isfinite(value) || value < min) return false;
  out = value;
  return true;
}

}  // namespace

std::optional<LoadOptions> LoadOptions::Parse(int argc, char** argv, std::string& message, bool& exitNow) {
  LoadOptions options;
  exitNow = false;
  // Options with a number, with the least value each takes.
  const std::map<std::string_view, std::pair<double, double*>> seconds{
      {"--warmup", {0, &options.warmup}},       {"--duration", {1, &options.duration}},     {"--tick-rate", {1, &options.tickRate}},
      {"--turn-time", {1, &options.turnTime}}, {"--start-delay", {0, &options.timeToStartMatch}}};
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      message = HelpText();
      exitNow = true;
      return options;
    }
    if (arg == "--fast") {
      options.fastWaits = true;
      continue;
    }
    if (arg == "--keep") {
      options.keep = true;
      continue;
    }
    if (i + 1 >= argc) {
      message = std::string(arg) + " needs a value (see --help)";
      return std::nullopt;
    }
    const std::string_view value = argv[++i];
    double number = 0;
    if (const auto found = seconds.find(arg); found != seconds.end()) {
      if (!Number(value, found->second.first, *found->second.second)) {
        message = std::string(arg) + " needs a number of at least " + std::to_string(found->second.first);
        return std::nullopt;
      }
    } else if (arg == "--tables" || arg == "--join-batch" || arg == "--seed") {
      if (!Number(value, arg == "--seed" ? 0 : 1, number) || number != std::floor(number) || number > 1e9) {
        message = std::string(arg) + " needs a whole number" + (arg == "--seed" ? "" : " of at least 1");
        return std::nullopt;
      }
      if (arg == "--tables") options.tables = static_cast<int>(number);
      if (arg == "--join-batch") options.joinBatch = static_cast<int>(number);
      if (arg == "--seed") options.seed = static_cast<std::uint64_t>(number);
    } else if (arg == "--server") {
      options.serverBinary = value;
    } else if (arg == "--work-dir") {
      options.workDirectory = value;
    } else {
      message = "unknown option " + std::string(arg) + " (see --help)";
      return std::nullopt;
    }
  }
  return options;
}
