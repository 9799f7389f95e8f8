#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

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

// What a seat shows for a few seconds stands beside what the player wants to see meanwhile, at
// every table size: the chat line and the emoji leave the seat's bet chip and the table's bank in
// sight and never meet another seat or its bubbles, the win banner leaves the winner's cards in sight; and all
// of them stay on the screen.
TEST(PokerTableViewTest, AtEveryTableSizeTheBubblesLeaveTheBetChipAndTheBannerTheCardsInSight) {
  const auto overlap = [](const engine::Rect& a, const engine::Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
  };
  const auto inside = [](const engine::Rect& r, const engine::Rect& canvas) {
    return r.x >= canvas.x - 0.5f && r.y >= canvas.y - 0.5f && r.x + r.width <= canvas.x + canvas.width + 0.5f &&
           r.y + r.height <= canvas.y + canvas.height + 0.5f;
  };
  for (int seats = 2; seats <= 9; ++seats) {
    pokertest::PokerTableOptions options = Seats(seats);
    options.maxTotalPlayers = seats + 2;
    PokerSceneFixture scene(options);
    scene.JoinLocal();
    scene.Step();
    ASSERT_TRUE(scene.View().IsInitialized());
    const engine::Rect canvas = scene.canvas->transform().worldRect();
    const engine::Rect bank = scene.View().tableBankGUI->transform().worldRect();
    std::vector<std::pair<int, engine::Rect>> bubbles;
    for (int i = 0; i < seats; ++i) {
      SCOPED_TRACE(std::to_string(seats) + " seats, seat " + std::to_string(i));
      const PokerPlayerGUI& seat = *scene.View().Seat(i);
      const engine::Rect chip = seat.chipGUI->transform().worldRect();
      for (const engine::GameObject* bubble : {seat.sentMessageBox.get(), &seat.emojiImage->gameObject()}) {
        const engine::Rect r = bubble->transform().worldRect();
        EXPECT_FALSE(overlap(r, chip)) << bubble->name();
        EXPECT_FALSE(overlap(r, bank)) << bubble->name();
        EXPECT_TRUE(inside(r, canvas)) << bubble->name();
        for (const auto& [other, placed] : bubbles) EXPECT_FALSE(overlap(r, placed)) << bubble->name() << " meets seat " << other << "'s";
        for (int other = 0; other < seats; ++other) {
          EXPECT_FALSE(overlap(r, scene.View().Seat(other)->transform().worldRect())) << bubble->name() << " covers seat " << other;
        }
      }
      bubbles.emplace_back(i, seat.sentMessageBox->transform().worldRect());
      bubbles.emplace_back(i, seat.emojiImage->transform().worldRect());
      const engine::Rect banner = seat.winMessage->transform().worldRect();
      EXPECT_FALSE(overlap(banner, seat.cardsParent->transform().worldRect()));
      EXPECT_TRUE(inside(banner, canvas));
    }
  }
}

}  // namespace
}  // namespace scenetest
