// The scripted players' choices: a move they send that the turn does not allow is ignored by the
// table, and the game waits for their turn to time out, so every choice must be allowed.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "PokerBotStrategy.h"

namespace {

using Kind = PokerBotCommand::Kind;

// Every set of moves the table can offer: Fall is always among them during the betting.
std::vector<PokerMoves> OfferedSets() {
  std::vector<PokerMoves> sets;
  for (std::uint16_t bits = 0; bits < 64; ++bits) {
    const auto set = static_cast<PokerMoves>(bits);
    if (Can(set, PokerMoves::Fall)) sets.push_back(set);
  }
  return sets;
}

TEST(PokerBotStrategyTest, EveryChoiceIsAllowedAndARaiseStaysWithinItsRange) {
  for (std::uint64_t seed = 1; seed <= 50; ++seed) {
    PokerBotStrategy strategy(seed);
    for (const PokerMoves set : OfferedSets()) {
      const PokerBotStrategy::Turn turn{set, 40, 55, 10};
      const PokerBotCommand move = strategy.ChooseMove(turn);
      ASSERT_TRUE(Can(set, move.MoveFlag())) << "seed " << seed << " chose " << move.Text() << " from " << ToString(set);
      if (move.kind == Kind::Raise) {
        EXPECT_GE(move.amount, 40);
        EXPECT_LE(move.amount, 55);
      }
    }
  }
}

TEST(PokerBotStrategyTest, ARaiseAddsAtMostTwoBlindsToTheLeastAndNeverPassesTheMost) {
  PokerBotStrategy strategy(7);
  std::map<int, int> amounts;
  for (int i = 0; i < 2000; ++i) {
    const PokerBotCommand move = strategy.ChooseMove({PokerMoves::Fall | PokerMoves::Raise, 30, 5000, 10});
    if (move.kind == Kind::Raise) ++amounts[move.amount];
  }
  ASSERT_FALSE(amounts.empty());
  EXPECT_EQ(amounts.begin()->first, 30);
  EXPECT_EQ(amounts.rbegin()->first, 50);
  // A range of one amount.
  EXPECT_EQ(PokerBotStrategy(3).ChooseMove({PokerMoves::Raise, 77, 77, 10}), (PokerBotCommand{Kind::Raise, 77}));
}

TEST(PokerBotStrategyTest, ItViewsMatchesRaisesAndFallsAndTheSameSeedChoosesTheSame) {
  const PokerBotStrategy::Turn open{PokerMoves::Fall | PokerMoves::Match | PokerMoves::Raise | PokerMoves::ViewCards, 20, 200, 10};
  const auto choices = [&open](std::uint64_t seed) {
    PokerBotStrategy strategy(seed);
    std::vector<PokerBotCommand> made;
    for (int i = 0; i < 400; ++i) made.push_back(strategy.ChooseMove(open));
    return made;
  };
  const std::vector<PokerBotCommand> first = choices(11);
  std::map<Kind, int> counts;
  for (const PokerBotCommand& move : first) ++counts[move.kind];
  // Matching is what he does most; each of the others happens too.
  EXPECT_GT(counts[Kind::Match], counts[Kind::ViewCards]);
  EXPECT_GT(counts[Kind::Match], counts[Kind::Raise]);
  EXPECT_GT(counts[Kind::Match], counts[Kind::Fall]);
  EXPECT_GT(counts[Kind::Fall], 0);
  EXPECT_GT(counts[Kind::Raise], 0);
  EXPECT_GT(counts[Kind::ViewCards], 0);
  EXPECT_EQ(choices(11), first);
  EXPECT_NE(choices(12), first);
}

}  // namespace
