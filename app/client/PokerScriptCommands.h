#pragma once

class ClientGames;

// The swara game in the scripted client: the templates of its table and player replicas and
// its script commands (see ClientOptions' help): approve, the six moves, the swara join
// answers, the top-up request, and "play", which plays whole games with a PokerBot.
class PokerScriptCommands {
 public:
  PokerScriptCommands() = delete;

  static void Register(ClientGames& games);
};
