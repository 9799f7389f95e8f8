/*
 * Checks the conversion between table seats and screen seats in both directions, for every pair of
 * a six-seat table and for arguments that have no answer.
 */
#include <gtest/gtest.h>

#include "Client/Poker/PokerSeatMapping.h"

namespace {

TEST(PokerSeatMappingTest, EveryLocalSeatPutsItselfAtTheBottomAndTheOthersInTableOrder) {
  constexpr int kSeats = 6;
  for (int local = 0; local < kSeats; ++local) {
    for (int absolute = 0; absolute < kSeats; ++absolute) {
      // Adding kSeats keeps the dividend positive: seat 1 seen from local seat 2 gives (1 - 2 + 6)
      // % 6 = 5, while -1 % 6 is -1 in C++.
      const int relative = (absolute - local + kSeats) % kSeats;
      EXPECT_EQ(PokerSeatMapping::Relative(absolute, local, kSeats), relative) << "local " << local << ", seat " << absolute;
      EXPECT_EQ(PokerSeatMapping::Absolute(relative, local, kSeats), absolute) << "local " << local << ", screen " << relative;
    }
  }
  // The worked example: six seats, local seat 2.
  EXPECT_EQ(PokerSeatMapping::Relative(2, 2, 6), 0);
  EXPECT_EQ(PokerSeatMapping::Relative(1, 2, 6), 5);
  EXPECT_EQ(PokerSeatMapping::Absolute(3, 2, 6), 5);
}

TEST(PokerSeatMappingTest, OutOfRangeSeatsAndSeatCountsMapToNothing) {
  struct Case {
    int seat, local, seats;
  };
  for (const Case c : {Case{-1, 0, 6}, Case{6, 0, 6}, Case{0, 0, 0}, Case{0, 0, -3}, Case{32767, 2, 9}}) {
    EXPECT_FALSE(PokerSeatMapping::Relative(c.seat, c.local, c.seats)) << c.seat << " of " << c.seats;
    EXPECT_FALSE(PokerSeatMapping::Absolute(c.seat, c.local, c.seats)) << c.seat << " of " << c.seats;
  }
  // A true modulo: a local seat outside the range still gives a seat inside it.
  EXPECT_EQ(PokerSeatMapping::Relative(1, 8, 6), 5);
  // The way back wraps as well: 0 + (-1) = -1, which becomes seat 5.
  EXPECT_EQ(PokerSeatMapping::Absolute(0, -1, 6), 5);
}

}  // namespace
