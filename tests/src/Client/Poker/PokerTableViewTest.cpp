#include <gtest/gtest.h>

#include <cmath>

#include "PokerSceneFixture.h"
#include "Networking/Poker/PokerTablePlayerData.h"
#include "sounds/TableSounds.h"

namespace scenetest {
namespace {

using Me = PokerSceneFixture;

pokertest::PokerTableOptions Seats(int seats, int minPlayers = 2) {
  pokertest::PokerTableOptions options;
  options.seats = seats;
  options.minPlayers = minPlayers;
  return options;
}

TEST(PokerTableViewTest, EachLocalSeatIsDrawnAtTheBottomWithTheOthersInTableOrder) {
  constexpr int kSeats = 4;
  for (int local = 0; local < kSeats; ++local) {
    SCOPED_TRACE("local seat " + std::to_string(local));
    PokerSceneFixture scene(Seats(kSeats, 3));
    std::vector<std::pair<std::string, int>> others;
    for (int seat = 0, n = 0; seat < kSeats && n < 2; ++seat) {
      if (seat == local) continue;
      others.emplace_back("p" + std::to_string(seat), seat);
      scene.SeatOpponent(others.back().first, static_cast<std::int16_t>(seat));
      ++n;
    }
    scene.JoinLocal();
    scene.Step();
    ASSERT_TRUE(scene.View().IsInitialized());
    // Before he sits, table seat k is screen seat k.
    for (const auto& [user, seat] : others) EXPECT_EQ(scene.SeatOf(user)->relativePosition, seat);
    ASSERT_TRUE(scene.SitAndBuyIn(local));
    EXPECT_EQ(scene.View().LocalPlayerPosition(), local);
    EXPECT_EQ(scene.SeatOf(Me::kLocalUser)->relativePosition, 0);
    for (const auto& [user, seat] : others) EXPECT_EQ(scene.SeatOf(user)->relativePosition, (seat - local + kSeats) % kSeats) << user;
    // Every player holds exactly one seat view; the free ones show no player.
    int bound = 0;
    for (int i = 0; i < kSeats; ++i) bound += scene.View().Seat(i)->BoundPlayer() != nullptr;
    EXPECT_EQ(bound, 3);
  }
}

TEST(PokerTableViewTest, ALeavingLocalPlayerTurnsTheTableBackAndHisSeatShowsNothingOfHim) {
  PokerSceneFixture scene(Seats(4, 3));
  scene.SeatOpponent("alice", 0);
  scene.JoinLocal();
  scene.Step();
  ASSERT_TRUE(scene.SitAndBuyIn(2));
  ASSERT_EQ(scene.SeatOf("alice")->relativePosition, 2);
  PokerPlayerGUI* mine = scene.SeatOf(Me::kLocalUser);
  ASSERT_EQ(mine, scene.View().Seat(0));
  ASSERT_TRUE(scene.Click(*scene.Find("Controls/InTable/LeaveSeat")));
  scene.Step();
  ASSERT_TRUE(scene.Click(*scene.Find("Windows/LeaveSeatWindow/Panel/Buttons/Confirm")));
  scene.Settle();
  scene.Advance(0.3);
  EXPECT_FALSE(scene.Local()->isInTable);
  EXPECT_EQ(scene.View().LocalPlayerPosition(), 0);
  EXPECT_EQ(scene.SeatOf("alice")->relativePosition, 0);
  // The seat the local player left is free again and offers itself.
  PokerPlayerGUI* left = scene.View().Seat(2);
  EXPECT_EQ(left->BoundPlayer(), nullptr);
  EXPECT_TRUE(Me::Shown(left->freeGUI.get()));
  EXPECT_FALSE(Me::Shown(left->playerGUI.get()));
  EXPECT_FALSE(Me::Shown(left->activeBackground.get()));
  EXPECT_FALSE(left->chipGUI->gameObject().activeSelf());
}

}  // namespace
}  // namespace scenetest
