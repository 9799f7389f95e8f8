// The table server of the end-to-end tests: seka-server's start path hosting the test game
// (both modes), with the buy-in approved on the server (--auto-approve AMOUNT, default 0: none).
#include <cstdlib>
#include <string>
#include <vector>

#include "AutoApprover.h"
#include "HostedGames.h"
#include "TestServerMain.h"
#include "support/TestGameSettings.h"
#include "support/TestTableController.h"
#include "support/TestTablePlayer.h"

namespace {

HostedGames TestGames(int autoApprove) {
  HostedGame game;
  game.tableAssetId = tabletest::kTestTableAsset;
  game.tableTemplate = [autoApprove](engine::GameObject& root) {
    tabletest::BuildTestTable(root);
    if (autoApprove > 0) root.AddComponent<AutoApprover>(autoApprove);
  };
  game.otherTemplates = {{tabletest::kTestPlayerAsset, &tabletest::BuildTestPlayer}};
  game.gameSettings = [](const PokerTableSetup& record) {
    return std::any(TestGameSettings{record.MinBuyIn, record.Blind, record.MinBuyIn});
  };
  HostedGames games;
  games.Register(TableGameMode::Poker36, game);
  games.Register(TableGameMode::Poker21, game);
  return games;
}

}  // namespace

int main(int argc, char** argv) {
  int autoApprove = 0;
  std::vector<char*> rest{argv[0]};
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--auto-approve" && i + 1 < argc) {
      autoApprove = std::atoi(argv[++i]);
    } else {
      rest.push_back(argv[i]);
    }
  }
  return e2etest::RunTestServer(rest, [autoApprove](const ServerOptions&) { return TestGames(autoApprove); });
}
