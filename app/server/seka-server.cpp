// The table server. The games it hosts are registered here; a table of a mode without a game
// is marked Failed.
#include <atomic>
#include <csignal>
#include <cstdio>

#include "HostedGames.h"
#include "ServerApp.h"
#include "ServerOptions.h"

namespace {

std::atomic<int> signalsReceived{0};

void OnSignal(int) { signalsReceived.fetch_add(1); }

// The real games join with the game's own issue.
HostedGames RegisteredGames() { return HostedGames{}; }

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
  return ServerApp(std::move(*options), RegisteredGames()).Run(signalsReceived);
}
