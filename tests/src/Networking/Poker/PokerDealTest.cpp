/*
 * Checks how a deal is worked out from seats, a blind and the kind of game, with no table or
 * network involved. Each case builds one PokerDeal and compares its roles, ante, stakes, dark cap
 * and early end with expected values. The stakes are also summed to show that no chip appears or
 * vanishes. A second test covers the choice of dealer from the last winners.
 */
#include <gtest/gtest.h>

#include <limits>
#include <numeric>

#include "Networking/Poker/PokerDeal.h"

namespace {

using Role = PokerDealRole;

PokerDealSeat Approved(int balance) { return PokerDealSeat{false, true, false, balance}; }
PokerDealSeat InSwara(int balance) { return PokerDealSeat{false, true, true, balance}; }
PokerDealSeat OffGame(int balance) { return PokerDealSeat{true, true, true, balance}; }
// Keeps the swara flag set, so the swara row shows that a missing approval outweighs it: the seat
// goes to Reserve, not Dealt.
PokerDealSeat Unapproved(int balance) { return PokerDealSeat{false, false, true, balance}; }

struct DealCase {
  const char* name;
  std::vector<PokerDealSeat> seats;
  bool normalGame;
  std::vector<Role> roles;
  int ante;
  // One entry per dealt seat, in the order of dealt(), while roles has one per seat. allIn follows
  // the same order: when the first two of four seats are not dealt, entry 0 belongs to seat 2.
  std::vector<int> antes;
  std::vector<bool> allIn;
  // Half the smallest dealt balance left after the ante, rounded down: 100, 50 and 30 less 10
  // leave 20 at the lowest, so 10. One all-in player brings it to 0.
  int maxDarkBet;
  // True when exactly one dealt player, or none of those dealt, still has chips to bet; false when
  // nobody is dealt.
  bool finishesAfterDeal;
};

TEST(PokerDealTest, SelectionAntesDarkCapAndTheEndAfterTheDeal) {
  const int blind = 10;
  const DealCase cases[] = {
      {"everyone pays the blind", {Approved(100), Approved(50), Approved(30)}, true, {Role::Dealt, Role::Dealt, Role::Dealt}, 10,
       {10, 10, 10}, {false, false, false}, 10, false},
      {"the ante is the second highest of min(balance, blind)", {Approved(100), Approved(6), Approved(4)}, true,
       {Role::Dealt, Role::Dealt, Role::Dealt}, 6, {6, 6, 4}, {false, true, true}, 0, true},
      {"one short of the ante goes all in with what he has", {Approved(100), Approved(100), Approved(3)}, true,
       {Role::Dealt, Role::Dealt, Role::Dealt}, 10, {10, 10, 3}, {false, false, true}, 0, false},
      {"a balance exactly the ante is all in", {Approved(10), Approved(40)}, true, {Role::Dealt, Role::Dealt}, 10, {10, 10},
       {true, false}, 0, true},
      {"off game left out, unapproved in reserve", {OffGame(100), Unapproved(100), Approved(80), Approved(60)}, true,
       {Role::LeftOut, Role::Reserve, Role::Dealt, Role::Dealt}, 10, {10, 10}, {false, false}, 25, false},
      {"a swara deals only its players and takes no ante", {InSwara(50), Approved(100), InSwara(0), Unapproved(10)}, false,
       {Role::Dealt, Role::LeftOut, Role::Dealt, Role::Reserve}, 0, {0, 0}, {false, true}, 0, true},
      {"a swara of players with chips", {InSwara(50), InSwara(31)}, false, {Role::Dealt, Role::Dealt}, 0, {0, 0}, {false, false}, 15,
       false},
      {"a lone player", {Approved(100)}, true, {Role::Dealt}, 0, {0}, {false}, 50, true},
      {"nobody to deal", {OffGame(100), Unapproved(50)}, true, {Role::LeftOut, Role::Reserve}, 0, {}, {}, 0, false},
  };
  for (const DealCase& c : cases) {
    SCOPED_TRACE(c.name);
    const PokerDeal deal(c.seats, c.normalGame, blind);
    EXPECT_EQ(deal.roles(), c.roles);
    EXPECT_EQ(deal.ante(), c.ante);
    // Stops the test on a mismatch, since the loop uses the stake's index on the expected lists.
    ASSERT_EQ(deal.stakes().size(), c.antes.size());
    std::int64_t before = 0;
    std::int64_t after = 0;
    for (std::size_t i = 0; i < deal.stakes().size(); ++i) {
      const PokerDealSeat& seat = c.seats[deal.dealt()[i]];
      EXPECT_EQ(deal.roles()[deal.dealt()[i]], Role::Dealt);
      EXPECT_EQ(deal.stakes()[i].anteBet, c.antes[i]) << i;
      EXPECT_EQ(deal.stakes()[i].isAllIn, c.allIn[i]) << i;
      EXPECT_EQ(deal.stakes()[i].balanceAfter, seat.balance - c.antes[i]) << i;
      before += seat.balance;
      after += deal.stakes()[i].balanceAfter;
    }
    // The antes only move chips from the balances into the bank.
    EXPECT_EQ(after + deal.anteBank(), before);
    EXPECT_EQ(deal.anteBank(), std::accumulate(c.antes.begin(), c.antes.end(), std::int64_t{0}));
    EXPECT_EQ(deal.maxDarkBet(), c.maxDarkBet);
    EXPECT_EQ(deal.canPlayDark(), c.maxDarkBet > 0);
    EXPECT_EQ(deal.finishesAfterDeal(), c.finishesAfterDeal);
  }
}

TEST(PokerDealTest, TheDealerIsTheFirstLastWinnerStillDealtIn) {
  // The result is the entry itself, not its position: 2 stands first here. Entries of -1 are
  // passed over, and nullopt means none was left.
  EXPECT_EQ(PokerDeal::DealerFromLastWinners(std::vector<int>{2, 0}), 2);
  EXPECT_EQ(PokerDeal::DealerFromLastWinners(std::vector<int>{-1, 1}), 1);
  EXPECT_EQ(PokerDeal::DealerFromLastWinners(std::vector<int>{-1, -1}), std::nullopt);
  EXPECT_EQ(PokerDeal::DealerFromLastWinners(std::vector<int>{}), std::nullopt);
}

}  // namespace
