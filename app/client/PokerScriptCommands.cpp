/*
 * Registers the poker object templates and script commands with ClientGames. Each command pairs
 * its argument limits and help texts with a function that starts an activity, or returns null when
 * the command cannot begin. Moves wait for their turn in PokerMoveActivity and share one tracker,
 * approve sends and then waits for the approval, the swara and reapprove commands are sent at
 * once, and play hands the seat to a bot.
 */
#include "PokerScriptCommands.h"

#include <memory>

#include "ClientGames.h"
#include "PokerMoveActivity.h"
#include "PokerPlayActivity.h"
#include "Networking/Poker/PokerGame.h"
#include "Networking/Poker/PokerTablePlayer.h"

namespace {

using Kind = PokerBotCommand::Kind;

// Gives null when the local player is not a poker player, so each caller tests the result before
// using it.
PokerTablePlayer* PokerPlayerOf(TablePlayer& player) { return dynamic_cast<PokerTablePlayer*>(&player); }

// A command sent at once, with its whole-number argument when it has one.
ClientGames::Command Sent(Kind kind, std::size_t arguments, std::string usage, std::string description) {
  // The sending happens while the command begins, and the activity returned is already done. A
  // script therefore goes on without knowing whether the effect has arrived.
  ClientGames::ScriptCommand begin = [kind](TablePlayer& local, const std::vector<int>& values) -> std::unique_ptr<ScriptActivity> {
    PokerTablePlayer* player = PokerPlayerOf(local);
    const PokerBotCommand command{kind, values.empty() ? 0 : values[0]};
    if (player == nullptr || !command.SendFrom(*player)) return nullptr;
    return ScriptActivity::Done();
  };
  // The same number as lower and upper limit makes the argument count exact.
  return {arguments, arguments, std::move(begin), std::move(usage), std::move(description)};
}

// Unlike Sent, beginning the command sends nothing: it only wraps the move in an activity, so a
// script may give it before the player's turn has come.
ClientGames::Command Move(Kind kind, std::size_t arguments, std::string usage, std::string description,
                          const std::shared_ptr<PokerCommandTracker>& tracker) {
  // The tracker is captured by value, so the registered command shares its ownership and it
  // outlives Register.
  ClientGames::ScriptCommand begin = [kind, tracker](TablePlayer& local, const std::vector<int>& values) -> std::unique_ptr<ScriptActivity> {
    PokerTablePlayer* player = PokerPlayerOf(local);
    if (player == nullptr) return nullptr;
    return std::make_unique<PokerMoveActivity>(engine::Ref<PokerTablePlayer>(player), PokerBotCommand{kind, values.empty() ? 0 : values[0]},
                                               tracker);
  };
  return {arguments, arguments, std::move(begin), std::move(usage), std::move(description)};
}

}  // namespace

void PokerScriptCommands::Register(ClientGames& games) {
  PokerGame::ForEachTemplate([&games](net::AssetId assetId, engine::Template objectTemplate) { games.RegisterTemplate(assetId, objectTemplate); });

  ClientGames::ScriptCommand approve = [](TablePlayer& local, const std::vector<int>& values) -> std::unique_ptr<ScriptActivity> {
    PokerTablePlayer* player = PokerPlayerOf(local);
    // Reading values[0] unchecked relies on the registration below, which asks for exactly one
    // argument.
    if (player == nullptr || !player->ApproveJoinCmd(values[0])) return nullptr;
    // The two functions below run after this call has returned, when the player may be gone, so
    // they hold a Ref and test it instead of keeping the raw pointer.
    const engine::Ref<PokerTablePlayer> ref(player);
    return ScriptActivity::Until([ref] { return !ref || ref->isApproved; },
                                 [ref] { return "approved " + std::to_string(ref ? ref->balance.value() : 0); });
  };
  games.RegisterScriptCommand("approve", {1, 1, std::move(approve), "approve N", "buy in with N chips (0: none) and wait until approved"});

  // One tracker for all the moves is what keeps them in order: after a match, a raise waits for
  // the next turn, while after a view it can still go out in the same one.
  const auto tracker = std::make_shared<PokerCommandTracker>();
  games.RegisterScriptCommand("view", Move(Kind::ViewCards, 0, "view", "on his turn: view his cards", tracker));
  games.RegisterScriptCommand("match", Move(Kind::Match, 0, "match", "on his turn: match the table bet", tracker));
  games.RegisterScriptCommand("raise", Move(Kind::Raise, 1, "raise N", "on his turn: add N to his bet", tracker));
  games.RegisterScriptCommand("allin", Move(Kind::AllIn, 0, "allin", "on his turn: bet all he has", tracker));
  games.RegisterScriptCommand("darkcheck", Move(Kind::DarkCheck, 0, "darkcheck", "on his turn: let his dark bet stand", tracker));
  games.RegisterScriptCommand("fall", Move(Kind::Fall, 0, "fall", "on his turn: fall", tracker));
  games.RegisterScriptCommand("swara-accept", Sent(Kind::AcceptSwaraJoin, 1, "swara-accept N", "join the pending swara, adding N chips"));
  games.RegisterScriptCommand("swara-refuse", Sent(Kind::RefuseSwaraJoin, 0, "swara-refuse", "give up the pending swara"));

  games.RegisterScriptCommand("reapprove", Sent(Kind::RequestReApprove, 0, "reapprove", "ask to top up (during a game or a pending swara)"));

  ClientGames::ScriptCommand play = [](TablePlayer& local, const std::vector<int>& values) -> std::unique_ptr<ScriptActivity> {
    PokerTablePlayer* player = PokerPlayerOf(local);
    // With 0 games the activity would be done at its first update, since 0 finished games already
    // reach the goal, so such a count is refused here.
    if (player == nullptr || values[0] < 1) return nullptr;
    PokerBot::Settings bot;
    // "play 5 7" plays five games with seed 7, and "play 5" uses seed 1.
    bot.seed = values.size() > 1 ? static_cast<std::uint64_t>(values[1]) : 1;
    return std::make_unique<PokerPlayActivity>(engine::Ref<PokerTablePlayer>(player), values[0], bot);
  };
  games.RegisterScriptCommand(
      "play", {1, 2, std::move(play), "play G [SEED]",
               "play G whole games with a simple strategy (SEED picks\n"
               "                                      its choices, default 1); after each game it prints\n"
               "                                      game-finished N balance B"});
}
