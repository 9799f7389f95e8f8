// The table server, hosting the swara game in both its modes.
#include <atomic>
#include <csignal>
#include <cstdio>

#include "PokerHostedGames.h"
#include "ServerApp.h"
#include "ServerOptions.h"

namespace {

// A count, not a flag: the supervisor reacts differently to the first, second and third signal.
std::atomic<int> signalsReceived{0};

// Only counts, since little else is allowed in a signal handler; the frame loop does the work.
void OnSignal(int) { signalsReceived.fetch_add(1); }

}  // namespace

int main(int argc, char** argv) {
  std::string message;
  bool exitNow = false;
  auto options = ServerOptions::Parse(argc, argv, message, exitNow);
  if (!options) {
    std::fprintf(stderr, "seka-server: %s\n", message.c_str());
    return 2;
  }
  if (exitNow) {
    std::fputs(message.c_str(), stdout);
    return 0;
  }
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  // Must come before the next line, which moves the options away.
  HostedGames games = PokerHostedGames::Make(options->gameTimings);
  return ServerApp(std::move(*options), std::move(games)).Run(signalsReceived);
}
