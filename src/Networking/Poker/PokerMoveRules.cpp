/*
 * Works out from a snapshot of one turn what the player may do, without changing anything.
 * Evaluate combines the single tests into one set of flags and keeps the raise range beside them.
 * The table stores that answer and checks incoming moves against it.
 */
#include "Networking/Poker/PokerMoveRules.h"

#include <algorithm>

PokerMoveOptions PokerMoveRules::Evaluate(const PokerTurnState& turn) {
  PokerMoveOptions options;
  if (!InBetting(turn)) return options;
  if (CanCurrentPlayerFall(turn)) options.moves |= PokerMoves::Fall;
  if (CanCurrentPlayerMatch(turn)) options.moves |= PokerMoves::Match;
  if (CanCurrentPlayerViewCards(turn)) options.moves |= PokerMoves::ViewCards;
  options.raise = CanCurrentPlayerRaiseUpdateRange(turn);
  if (options.raise) {
    options.moves |= PokerMoves::Raise;
  } else if (CanCurrentPlayerAllIn(turn)) {
    options.moves |= PokerMoves::AllIn;
  }
  if (CanCurrentPlayerDarkCheck(turn)) options.moves |= PokerMoves::DarkCheck;
  return options;
}

bool PokerMoveRules::CanCurrentPlayerFall(const PokerTurnState& turn) { return InBetting(turn); }

bool PokerMoveRules::CanCurrentPlayerMatch(const PokerTurnState& turn) {
  // The inequality covers both phases: open dark play needs unseen cards, closed dark play needs
  // seen ones.
  return InBetting(turn) && turn.playerBet < turn.tableBet && turn.canPlayDark != turn.viewedCards &&
         turn.balance >= turn.tableBet - turn.playerBet;
}

bool PokerMoveRules::CanCurrentPlayerViewCards(const PokerTurnState& turn) { return InBetting(turn) && !turn.viewedCards; }

std::optional<PokerRaiseRange> PokerMoveRules::CanCurrentPlayerRaiseUpdateRange(const PokerTurnState& turn) {
  if (!InBetting(turn)) return std::nullopt;
  const std::int64_t T = turn.tableBet;
  const std::int64_t b = turn.playerBet;
  const std::int64_t s = turn.balance;
  const std::int64_t B = turn.blind;
  const std::int64_t M = turn.maxDarkBet;
  // Each bound below lies within [0, s] once its test has passed, so it fits an int.
  const auto range = [](std::int64_t low, std::int64_t high) {
    return PokerRaiseRange{static_cast<int>(low), static_cast<int>(high)};
  };
  if (turn.canPlayDark && !turn.viewedCards) {
    // With T = 10, B = 5, b = 5 and M = 40 the range is 10 to 35. Near the cap both ends meet at M
    // − b.
    const std::int64_t low = std::min(T + B - b, M - b);
    if (T >= M || s < low) return std::nullopt;
    return range(low, M - b);
  }
  if (turn.canPlayDark && T > 0) {
    // Seen cards must at least double the table bet: T = 20, b = 10 and s = 100 give 30 to 100,
    // while s = 25 gives no raise and leaves AllIn.
    if (s + b < 2 * T) return std::nullopt;
    return range(2 * T - b, s);
  }
  if (!turn.viewedCards || s + b < T + B) return std::nullopt;
  return range(B + T - b, s);
}

bool PokerMoveRules::CanCurrentPlayerAllIn(const PokerTurnState& turn) { return InBetting(turn) && turn.viewedCards && turn.balance > 0; }

bool PokerMoveRules::CanCurrentPlayerDarkCheck(const PokerTurnState& turn) {
  return InBetting(turn) && !turn.canPlayDark && !turn.viewedCards && turn.tableBet == 2 * turn.darkBet && turn.darkBet == turn.playerBet &&
         turn.darkBet > 0;
}
