#pragma once

#include <cstdint>
#include <optional>

#include "Core/PokerMoves.h"

// What the player whose turn it is faces. Amounts are 64-bit so that sums such as 2 × T or
// T + B − b cannot overflow.
struct PokerTurnState {
  bool cardsAreGiven = false;
  bool isFinishingGame = false;
  std::int64_t tableBet = 0;    // T: the highest total bet of the game, antes not counted
  std::int64_t playerBet = 0;   // b: his total bet in this game
  std::int64_t balance = 0;     // s
  std::int64_t blind = 0;       // B
  std::int64_t maxDarkBet = 0;  // M
  std::int64_t darkBet = 0;     // C: the table bet reached by the latest dark raise
  bool canPlayDark = false;     // D
  bool viewedCards = false;     // v
};

// The amounts a raise may add to the player's bet, both inclusive.
struct PokerRaiseRange {
  int minRaise = 0;
  int maxRaise = 0;
  friend bool operator==(const PokerRaiseRange&, const PokerRaiseRange&) = default;
};

struct PokerMoveOptions {
  PokerMoves moves = PokerMoves::None;
  // Set when Raise is allowed.
  std::optional<PokerRaiseRange> raise;
};

// The rules of one betting turn: which moves the current player may make and his raise range.
// Every test is false unless the cards are given and the game is not finishing.
class PokerMoveRules {
 public:
  PokerMoveRules() = delete;

  // Fall, Match, ViewCards, then Raise (or, only when no raise is possible, AllIn), then DarkCheck.
  static PokerMoveOptions Evaluate(const PokerTurnState& turn);

  static bool CanCurrentPlayerFall(const PokerTurnState& turn);
  // b < T; while dark play is open only a player who has not seen his cards may match, once it
  // is closed only one who has; and he can pay T − b.
  static bool CanCurrentPlayerMatch(const PokerTurnState& turn);
  static bool CanCurrentPlayerViewCards(const PokerTurnState& turn);
  // The raise range, when a raise is possible:
  //  - dark raise (D, not v): none when T >= M or s < min(T + B − b, M − b); else [min(T + B − b, M − b), M − b];
  //  - seen cards while dark play is open and T > 0: none when s + b < 2T; else [2T − b, s];
  //  - otherwise: none when not v or s + b < T + B; else [T + B − b, s].
  static std::optional<PokerRaiseRange> CanCurrentPlayerRaiseUpdateRange(const PokerTurnState& turn);
  static bool CanCurrentPlayerAllIn(const PokerTurnState& turn);
  // Dark play closed, cards not seen, and his dark bet C stands at exactly half the table bet.
  static bool CanCurrentPlayerDarkCheck(const PokerTurnState& turn);

 private:
  static bool InBetting(const PokerTurnState& turn) { return turn.cardsAreGiven && !turn.isFinishingGame; }
};
