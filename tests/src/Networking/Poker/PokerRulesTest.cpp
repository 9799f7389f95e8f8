/*
 * Checks the poker table's rule arithmetic on plain values, with no table, network or clock
 * involved: which moves a turn allows, how much a player may buy in for, and how a bank is shared
 * out. The move cases are rows built by Turn and run through one loop, so a further case is just
 * another row. The buy-in and share-out tests spell out exact amounts, including rounding and the
 * int limit.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>

#include "Networking/Poker/PokerBuyInLimits.h"
#include "Networking/Poker/PokerMoveRules.h"
#include "Networking/Poker/PokerSwaraStakes.h"

namespace {

constexpr PokerMoves Fall = PokerMoves::Fall;
constexpr PokerMoves Match = PokerMoves::Match;
constexpr PokerMoves Raise = PokerMoves::Raise;
constexpr PokerMoves AllIn = PokerMoves::AllIn;
constexpr PokerMoves View = PokerMoves::ViewCards;
constexpr PokerMoves Dark = PokerMoves::DarkCheck;

// Builds a turn with the cards dealt and the blind fixed at 10. The expected ranges lean on that
// blind: a seen player with 40 in against a table bet of 100 needs 60 to match, so his raise
// starts at 70.
PokerTurnState Turn(std::int64_t T, std::int64_t b, std::int64_t s, bool D, bool v, std::int64_t C = 0, std::int64_t M = 45) {
  PokerTurnState turn;
  turn.cardsAreGiven = true;
  turn.tableBet = T;
  turn.playerBet = b;
  turn.balance = s;
  turn.blind = 10;
  turn.maxDarkBet = M;
  turn.darkBet = C;
  turn.canPlayDark = D;
  turn.viewedCards = v;
  return turn;
}

// A row whose moves lack Raise has no range either; std::nullopt states that raising is closed,
// not that the range is unchecked.
struct MoveCase {
  const char* name;
  PokerTurnState turn;
  PokerMoves moves;
  std::optional<PokerRaiseRange> range;
};

TEST(PokerMoveRulesTest, AllowedMovesAndRaiseRange) {
  const MoveCase cases[] = {
      // First turn with dark play open: nothing to match; a dark raise lies between min(B, M) and M.
      {"first turn, unseen", Turn(0, 0, 90, true, false), Fall | View | Raise, PokerRaiseRange{10, 45}},
      {"first turn, unseen, cap below blind", Turn(0, 0, 90, true, false, 0, 4), Fall | View | Raise, PokerRaiseRange{4, 4}},
      {"first turn, seen", Turn(0, 0, 90, true, true), Fall | Raise, PokerRaiseRange{10, 90}},
      {"first turn, seen, below a blind", Turn(0, 0, 7, true, true), Fall | AllIn, std::nullopt},
      // Dark play open, a dark bet stands.
      {"unseen matches a dark bet", Turn(20, 0, 90, true, false, 20), Fall | Match | View | Raise, PokerRaiseRange{30, 45}},
      {"unseen, bet reached the cap", Turn(45, 0, 90, true, false, 45), Fall | Match | View, std::nullopt},
      {"unseen, can pay neither match nor raise", Turn(20, 0, 15, true, false, 20), Fall | View, std::nullopt},
      {"seen may not match while dark play is open", Turn(20, 0, 90, true, true, 20), Fall | Raise, PokerRaiseRange{40, 90}},
      {"seen, double is beyond him", Turn(20, 0, 35, true, true, 20), Fall | AllIn, std::nullopt},
      // Dark play closed.
      {"dark check at half the table bet", Turn(100, 50, 40, false, false, 50), Fall | View | Dark, std::nullopt},
      {"no dark check off half", Turn(100, 40, 40, false, false, 40), Fall | View, std::nullopt},
      {"seen matches and raises by a blind", Turn(100, 40, 200, false, true, 40), Fall | Match | Raise, PokerRaiseRange{70, 200}},
      {"seen cannot match", Turn(100, 40, 50, false, true, 40), Fall | AllIn, std::nullopt},
      {"seen matches exactly to all-in", Turn(100, 40, 60, false, true, 40), Fall | Match | AllIn, std::nullopt},
      // Sums past 2^31 do not wrap.
      {"huge table bet", Turn(2'000'000'000, 0, 2'100'000'000, true, true, 0, 1'000'000'000), Fall | AllIn, std::nullopt},
  };
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(c.name);
    const PokerMoveOptions options = PokerMoveRules::Evaluate(c.turn);
    // Compared as text, so that a mismatch prints readable moves instead of a raw flag value.
    EXPECT_EQ(ToString(options.moves), ToString(c.moves));
    EXPECT_EQ(options.raise, c.range);
  }
}

// The unchanged turn allows three moves, as the first row of the table above shows, so the empty
// result here comes from the one flag each state changes.
TEST(PokerMoveRulesTest, NothingOutsideTheBetting) {
  PokerTurnState beforeDeal = Turn(0, 0, 90, true, false);
  beforeDeal.cardsAreGiven = false;
  PokerTurnState finishing = Turn(0, 0, 90, true, false);
  finishing.isFinishingGame = true;
  for (const PokerTurnState& turn : {beforeDeal, finishing}) {
    const PokerMoveOptions options = PokerMoveRules::Evaluate(turn);
    EXPECT_EQ(options.moves, PokerMoves::None);
    EXPECT_FALSE(options.raise);
  }
}

// The window runs from what is missing to the least buy-in up to the room left under the greatest,
// cut at the account: 100 - 30 = 70 and min(1000 - 30, 500) = 500. A swara join cost raises the
// top: 1000 + 50 - 20 = 1030.
TEST(PokerBuyInLimitsTest, WindowBounds) {
  // Blind 10, buy-in 100..1000, table balance 30, account 500.
  EXPECT_EQ((PokerBuyInLimits::ForApproval(30, 0, 500, 10, 100, 1000)), (PokerBuyInLimits{70, 500}));
  // A pending top-up counts as money on the table.
  EXPECT_EQ((PokerBuyInLimits::ForApproval(30, 70, 5000, 10, 100, 1000)), (PokerBuyInLimits{0, 900}));
  // Join cost 50, table balance 20, account 5000: 80 to 1030.
  EXPECT_EQ((PokerBuyInLimits::ForSwaraJoin(20, 5000, 10, 100, 1000, 50)), (PokerBuyInLimits{80, 1030}));
  // An account below the least amount: nothing fits.
  const PokerBuyInLimits poor = PokerBuyInLimits::ForApproval(0, 0, 60, 10, 100, 1000);
  // A window that cannot be met shows as max below min; the exact numbers are left open.
  EXPECT_LT(poor.max, poor.min);
  const int big = std::numeric_limits<int>::max();
  // Balance plus pending top-up is twice the int maximum, which an int sum could not hold. The
  // table already has more than the greatest buy-in, so both ends close at 0.
  EXPECT_EQ((PokerBuyInLimits::ForApproval(big, big, big, 10, 100, big)), (PokerBuyInLimits{0, 0}));
}

TEST(PokerSwaraStakesTest, JoinCostsGoBackFirstThenTheTiedPlayersShareTheRest) {
  PokerSwaraStakes stakes;
  stakes.Reset({"a", "b", "c"});
  stakes.AddJoin("d", 25);
  using Share = PokerSwaraStakes::Share;
  EXPECT_EQ(stakes.ShareOut(125), (std::vector<Share>{{"d", 25}, {"a", 33}, {"b", 33}, {"c", 34}}));
  // A bank smaller than the join costs goes to the joiner as far as it reaches, and the tied
  // players get no entry at all. The earlier ShareOut did not use up his claim.
  EXPECT_EQ(stakes.ShareOut(2), (std::vector<Share>{{"d", 2}}));
  // Reset drops the recorded joins too; otherwise d's 25 would swallow the whole 9.
  stakes.Reset({"a"});
  EXPECT_EQ(stakes.ShareOut(9), (std::vector<Share>{{"a", 9}}));
  stakes.Clear();
  EXPECT_TRUE(stakes.ShareOut(9).empty());
}

}  // namespace
