/*
 * Builds the list of games a server hosts, one entry for each of the two poker modes. Each entry
 * pairs a table asset with a template that first runs the game's own builder and then puts the
 * configured waits on the table's controller.
 */
#include "PokerHostedGames.h"

#include "Networking/Poker/PokerGame.h"
#include "Networking/Poker/PokerTableController.h"

namespace {

// The game's table template with the configured waits in place of its defaults.
engine::Template TableTemplate(engine::Template build, const GameTimings& timings) {
  return [build = std::move(build), timings](engine::GameObject& root) {
    // The build must run first, since the controller looked up next is expected to come from it.
    build(root);
    auto* table = root.GetComponent<PokerTableController>();
    if (table == nullptr) return;
    PokerTableController::TemplateSettings settings;
    settings.playerTemplate = &PokerGame::BuildPlayer;
    // A wait that is not configured keeps the default that TemplateSettings starts with.
    settings.defaultAnimationTime = timings.defaultAnimationTime.value_or(settings.defaultAnimationTime);
    settings.gameFinishAnimationTime = timings.gameFinishAnimationTime.value_or(settings.gameFinishAnimationTime);
    settings.timeToStartSwaraMatch = timings.timeToStartSwaraMatch.value_or(settings.timeToStartSwaraMatch);
    table->ApplyTemplate(settings);
  };
}

}  // namespace

HostedGames PokerHostedGames::Make(const GameTimings& timings) {
  const auto game = [&timings](net::AssetId tableAsset, engine::Template build) {
    HostedGame hosted;
    hosted.tableAssetId = tableAsset;
    // TableTemplate copies the timings into the template, which is used after this call has
    // returned and the reference is gone.
    hosted.tableTemplate = TableTemplate(std::move(build), timings);
    hosted.otherTemplates = {{PokerGame::kPlayerAsset, &PokerGame::BuildPlayer}};
    return hosted;
  };
  HostedGames games;
  games.Register(TableGameMode::Poker36, game(PokerGame::kPoker36TableAsset, &PokerGame::BuildPoker36Table));
  games.Register(TableGameMode::Poker21, game(PokerGame::kPoker21TableAsset, &PokerGame::BuildPoker21Table));
  return games;
}
