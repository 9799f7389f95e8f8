// The client of the end-to-end tests: seka-client's start path showing the test game.
#include <cstdio>
#include <string>

#include "ClientApp.h"
#include "ClientGames.h"
#include "ClientOptions.h"
#include "support/TestTablePlayer.h"
#include "support/TestTableController.h"

int main(int argc, char** argv) {
  std::string message;
  bool exitNow = false;
  auto options = ClientOptions::Parse(argc, argv, message, exitNow);
  // A parse that returns options but sets exitNow prints its message to stdout and exits with 0;
  // one that returns no options prints to stderr and exits with 2.
  if (!options || exitNow) {
    std::fputs((message + "\n").c_str(), options ? stdout : stderr);
    return options ? 0 : 2;
  }
  ClientGames games;
  // Both templates must be in `games` before Run receives it.
  games.RegisterTemplate(tabletest::kTestTableAsset, &tabletest::BuildTestTable);
  games.RegisterTemplate(tabletest::kTestPlayerAsset, &tabletest::BuildTestPlayer);
  return ClientApp::Run(*options, games);
}
