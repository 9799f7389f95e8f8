/*
 * Checks how a finished game's chips are divided into wins, commission, refunds and the swara
 * bank. Stake and Seated build the players, Settle runs the settlement, and the result vectors are
 * read by the players' order in the list. Fixed cases pin down single rules with exact amounts,
 * while a random run checks that no chips appear or vanish whatever the stakes. The unused part of
 * a top bet is tested apart, through its own static function.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <random>

#include "Networking/Poker/PokerSettlement.h"
#include "engine/Log.h"

namespace {

// A negative evaluation means that the bet competes for what was paid. A separate value is for a
// doubled dark bet, which pays 50 but competes as 100.
PokerStake Stake(int hand, std::int64_t ante, std::int64_t bet, bool eligible = true, std::int64_t evaluation = -1) {
  PokerStake stake;
  stake.handValue = hand;
  stake.anteBet = ante;
  stake.currentBet = bet;
  stake.evaluationBet = evaluation < 0 ? bet : evaluation;
  stake.eligible = eligible;
  return stake;
}

// Gives each stake its list index as table position and a letter from A on as nickname, so index 0
// in the expected vectors is player A at position 0.
std::vector<PokerStake> Seated(std::vector<PokerStake> stakes) {
  for (std::size_t i = 0; i < stakes.size(); ++i) {
    stakes[i].tablePosition = static_cast<int>(i);
    stakes[i].nickname = std::string(1, static_cast<char>('A' + i));
  }
  return stakes;
}

// Commission is in parts of 10000 and each pot's fee is rounded down: at the default 500, a pot of
// 30 gives 30 * 500 / 10000 = 1.
PokerSettlementResult Settle(const std::vector<PokerStake>& stakes, std::int64_t oldSwaraBank = 0, int commission = 500) {
  PokerSettlement settlement(stakes, commission, std::numeric_limits<int>::max());
  return settlement.CalculateWinners(oldSwaraBank);
}

// The settlement logs every winner; the tests keep stderr quiet.
class PokerSettlementTest : public ::testing::Test {
 protected:
  // The switch belongs to the whole process, so TearDown has to turn output on again for the tests
  // that follow.
  void SetUp() override { engine::Log::SetStderrEnabled(false); }
  void TearDown() override { engine::Log::SetStderrEnabled(true); }
};

// wins and refunds hold one amount per player, zeros included, while winners and swaraGroup list
// player indices. An empty swaraGroup means that no swara arises.
struct SettlementCase {
  const char* name;
  std::vector<PokerStake> stakes;
  std::int64_t oldSwaraBank;
  std::vector<std::int64_t> wins;
  std::vector<std::int64_t> refunds;
  std::int64_t commission;
  std::int64_t swaraBank;
  std::vector<std::size_t> winners;
  std::vector<std::size_t> swaraGroup;
};

// The amounts come from pots cut at each level of stake. In the row with the higher all-in, the
// antes make 30 and the bets up to 40 make 120; fees of 1 and 6 leave him 143. The tied players'
// 60 each above that, 120 in all, goes to the swara bank without commission. Refunds are free of
// commission too.
TEST_F(PokerSettlementTest, PotsWinnersCommissionAndSwara) {
  const SettlementCase cases[] = {
      {"commission per pot: ante pot 30 (fee 1), bet pot 100 (fee 5)",
       Seated({Stake(300, 10, 50), Stake(200, 10, 50), Stake(100, 10, 0, false)}), 0, {124, 0, 0}, {0, 0, 0}, 6, 0, {0}, {}},
      {"a higher fallen hand cancels the tie: 10 split 3, 3, 4 without commission",
       Seated({Stake(200, 0, 2), Stake(200, 0, 2), Stake(200, 0, 2), Stake(300, 0, 2, false), Stake(100, 0, 2, false)}), 0,
       {3, 3, 4, 0, 0}, {0, 0, 0, 0, 0}, 0, 0, {0, 1, 2}, {}},
      {"equal best hands with equal stakes: every pot to the swara bank",
       Seated({Stake(250, 10, 40), Stake(250, 10, 40), Stake(100, 10, 40, false)}), 0, {0, 0, 0}, {0, 0, 0}, 0, 150, {}, {0, 1}},
      {"a higher hand that fell after matching splits the tie",
       Seated({Stake(250, 10, 40), Stake(250, 10, 40), Stake(300, 10, 40, false)}), 0, {75, 75, 0}, {0, 0, 0}, 0, 0, {0, 1}, {}},
      {"a higher all-in for less wins up to his bet; above it the tie goes to the swara",
       Seated({Stake(250, 10, 100), Stake(250, 10, 100), Stake(300, 10, 40)}), 0, {0, 0, 143}, {0, 0, 0}, 7, 120, {2}, {0, 1}},
      {"a doubled dark bet competes for the pot it paid half of",
       Seated({Stake(300, 0, 50, true, 100), Stake(200, 0, 100)}), 0, {143, 0}, {0, 0}, 7, 0, {0}, {}},
      {"a pot nobody can win goes back to who put it in",
       Seated({Stake(200, 0, 50), Stake(300, 0, 100, false), Stake(250, 0, 100, false)}), 0, {143, 0, 0}, {0, 50, 50}, 7, 0, {0}, {}},
      {"the carried swara bank goes back to the swara while the tie holds the best hand",
       Seated({Stake(250, 0, 20), Stake(250, 0, 20)}), 100, {0, 0}, {0, 0}, 0, 140, {}, {0, 1}},
      {"the carried swara bank is paid like a pot to a better hand",
       Seated({Stake(250, 0, 20), Stake(300, 0, 20)}), 100, {0, 133}, {0, 0}, 7, 0, {1}, {}},
      {"a winner of a pot of 0 still wins", Seated({Stake(250, 0, 0), Stake(200, 0, 0)}), 0, {0, 0}, {0, 0}, 0, 0, {0}, {}},
  };
  for (const SettlementCase& c : cases) {
    SCOPED_TRACE(c.name);
    const PokerSettlementResult result = Settle(c.stakes, c.oldSwaraBank);
    EXPECT_EQ(result.winAmount, c.wins);
    EXPECT_EQ(result.refund, c.refunds);
    EXPECT_EQ(result.commission, c.commission);
    EXPECT_EQ(result.swaraBank, c.swaraBank);
    EXPECT_EQ(result.winners, c.winners);
    // Without a swara there is nothing to dereference, so its absence is turned into the empty
    // group that the rows use.
    EXPECT_EQ(result.swara ? result.swara->members : std::vector<std::size_t>{}, c.swaraGroup);
  }
}

// The common stakes are the smallest among the tied players: ante 6 of 6 and 10, bet 30 of 30 and
// 40. The fallen third player has no say in them.
TEST_F(PokerSettlementTest, TheSwaraGroupCarriesItsCommonStakes) {
  const PokerSettlementResult result = Settle(Seated({Stake(250, 6, 30), Stake(250, 10, 40), Stake(100, 10, 40, false)}));
  ASSERT_TRUE(result.swara);
  EXPECT_EQ(result.swara->handValue, 250);
  EXPECT_EQ(result.swara->commonAnteBet, 6);
  EXPECT_EQ(result.swara->commonCurrentBet, 30);
}

// With nobody eligible, each bet of 20 returns to the player who put it in. The carried 100 was
// put in by no stake of this game, so it is reported separately instead of being refunded.
TEST_F(PokerSettlementTest, NobodyLeftForTheCarriedSwaraBank) {
  const PokerSettlementResult result = Settle(Seated({Stake(250, 0, 20, false), Stake(250, 0, 20, false)}), 100);
  EXPECT_EQ(result.unplayableSwaraBank, 100);
  EXPECT_EQ(result.refund, (std::vector<std::int64_t>{20, 20}));
  EXPECT_FALSE(result.swara);
}

TEST_F(PokerSettlementTest, BetRemainder) {
  const auto stakes = Seated({Stake(0, 0, 300), Stake(0, 0, 120)});
  // The top bet stands alone at 300 and the next reaches 120, so 300 - 120 = 180 is uncontested
  // and comes back to index 0.
  const auto remainder = PokerSettlement::CalculateBetRemainder(stakes, 45, 300, false, 0);
  ASSERT_TRUE(remainder);
  EXPECT_EQ(remainder->index, 0u);
  EXPECT_EQ(remainder->amount, 180);
  // The top shared by two: nothing comes back.
  EXPECT_FALSE(PokerSettlement::CalculateBetRemainder(Seated({Stake(0, 0, 80), Stake(0, 0, 80), Stake(0, 0, 20)}), 45, 80, true, 0));
  // A dark bet of 50 stands doubled against a table bet of 100.
  EXPECT_FALSE(PokerSettlement::CalculateBetRemainder(Seated({Stake(0, 0, 50), Stake(0, 0, 100)}), 45, 100, false, 50));
  // A lone stake has no second bet to be measured against and yields no remainder, rather than its
  // full 100.
  EXPECT_FALSE(PokerSettlement::CalculateBetRemainder(Seated({Stake(0, 0, 100)}), 45, 100, true, 0));
}

// Whatever the stakes, every chip put in comes out exactly once: as a win, commission, a
// refund or the swara bank; and only eligible players win.
TEST_F(PokerSettlementTest, ChipsAreConservedOverRandomStakes) {
  // The fixed seed makes a failing round come up again under the same number when the same build
  // is rerun.
  std::mt19937 random(20260301);
  for (int round = 0; round < 3000; ++round) {
    const int players = 1 + static_cast<int>(random() % 6);
    std::vector<PokerStake> stakes;
    // The carried swara bank counts as chips put in, because the settlement has to pay it out or
    // pass it on as well.
    std::int64_t in = random() % 3 == 0 ? random() % 500 : 0;
    const std::int64_t oldSwara = in;
    for (int i = 0; i < players; ++i) {
      const std::int64_t bet = random() % 4 == 0 ? 0 : random() % 200;
      const bool doubled = random() % 3 == 0;
      // Only five hand values, 100 to 300, for up to six players make ties frequent. A doubled bet
      // competes as 2 * bet, yet only the bet itself is added to the chips put in, since no more
      // was paid.
      stakes.push_back(Stake(100 + static_cast<int>(random() % 5) * 50, random() % 11, bet, random() % 3 != 0, doubled ? 2 * bet : bet));
      in += stakes.back().anteBet + stakes.back().currentBet;
    }
    stakes = Seated(stakes);
    // The range includes both ends: 0 takes nothing and 10000 takes a whole pot.
    const int commission = static_cast<int>(random() % 10001);
    const PokerSettlementResult result = Settle(stakes, oldSwara, commission);
    std::int64_t out = result.commission + result.swaraBank + result.unplayableSwaraBank;
    // Starting from out keeps the sum in 64 bits and carries the earlier parts along.
    out = std::accumulate(result.winAmount.begin(), result.winAmount.end(), out);
    out = std::accumulate(result.refund.begin(), result.refund.end(), out);
    ASSERT_EQ(out, in) << "round " << round;
    for (std::size_t winner : result.winners) ASSERT_TRUE(stakes[winner].eligible);
    for (std::size_t i = 0; i < stakes.size(); ++i) {
      // Checked besides the winners list, because an amount could be credited to a player whom
      // that list does not name.
      if (!stakes[i].eligible) {
        ASSERT_EQ(result.winAmount[i], 0);
      }
    }
  }
}

}  // namespace
