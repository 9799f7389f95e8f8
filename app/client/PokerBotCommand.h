#pragma once

#include <string>

#include "Core/PokerMoves.h"

class PokerTablePlayer;

// One command a scripted player sends from his own player object, as the real client's buttons
// and windows send them: a buy-in, one of the six moves (with the raise amount), the answer to
// a swara join offer (with the chips added), a top-up request, or the return from off-game.
struct PokerBotCommand {
  enum class Kind { ApproveJoin, ViewCards, Match, Raise, AllIn, DarkCheck, Fall, AcceptSwaraJoin, RefuseSwaraJoin, RequestReApprove, ReturnToGame };

  Kind kind = Kind::Fall;
  int amount = 0;

  // One of the six moves of a turn.
  bool IsMove() const;
  // The flag of availableMoves that allows it; None for what is not a move.
  PokerMoves MoveFlag() const;
  // "raise", "match", ...
  std::string Name() const;
  // With the amount where it has one: "raise 20", "match", ...
  std::string Text() const;
  // Sends it on the player's replica; false when it could not be sent.
  bool SendFrom(const PokerTablePlayer& player) const;

  friend bool operator==(const PokerBotCommand&, const PokerBotCommand&) = default;
};
