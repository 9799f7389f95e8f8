// The game client: opens the backend, builds the content and runs the client's scenes in the
// engine's frame loop, in a window or headless. The games it shows are registered here.
#include <cstdio>
#include <string>

#include "ClientApp.h"
#include "ClientGames.h"
#include "ClientOptions.h"
#include "PokerScriptCommands.h"

namespace {

ClientGames RegisteredGames() {
  ClientGames games;
  PokerScriptCommands::Register(games);
  return games;
}

}  // namespace

int main(int argc, char** argv) {
  const ClientGames games = RegisteredGames();
  std::string message;
  bool exitNow = false;
  auto options = ClientOptions::Parse(argc, argv, message, exitNow, games.ScriptHelp());
  if (!options) {
    std::fprintf(stderr, "seka-client: %s\n", message.c_str());
    return 2;
  }
  if (exitNow) {
    std::fputs(message.c_str(), stdout);
    return 0;
  }
  return ClientApp::Run(*options, games);
}
