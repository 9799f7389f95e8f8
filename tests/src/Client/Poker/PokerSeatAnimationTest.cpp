/*
 * Checks what the seats of a running table scene show as time passes: the deal, the countdown
 * bars, the hand value badge and the win sequence. The first tests bring the table to a state
 * through the fixture and compare the widgets with the server's values. The WinSequenceTest cases
 * play no game: they send a made-up result from the server's player and look at the seat shortly
 * before and after each expected change. Time moves in frames of 0.05 s, so a moment is known only
 * to within a frame.
 */
#include <gtest/gtest.h>

#include "Core/NumberCulture.h"
#include "Networking/Poker/PokerTablePlayerData.h"
#include "PokerSceneFixture.h"
#include "sounds/TableSounds.h"

namespace scenetest {
namespace {

using Me = PokerSceneFixture;
constexpr const char* kCardSound = "card";

int ShownCards(const PokerPlayerGUI& seat) {
  int shown = 0;
  // An unset card counts as not shown, and so does one whose parent is hidden.
  for (const auto& card : seat.cards) shown += card && card->gameObject().activeInHierarchy();
  return shown;
}

TEST(PokerSeatAnimationTest, TheDealPlaysOnTheClientsClockAndEveryPlayingSeatShowsThreeCards) {
  PokerSceneFixture scene(Me::ThreeToStart());
  ASSERT_TRUE(scene.SeatThree());
  // Drops the sounds made while joining and sitting, so the count below covers the deal alone.
  scene.audio->Clear();
  ASSERT_TRUE(scene.RunUntil([&] { return scene.View().PlayingGiveAnimation(); }, 10));
  // The client's clock runs a little behind the server's, so the deal of 3 × 0.7 s fits.
  EXPECT_LT(scene.client->time(), scene.Now());
  EXPECT_TRUE(Me::Shown(scene.View().deckVisual.get()));
  EXPECT_TRUE(Me::Shown(scene.View().cardVisual.get()));
  scene.Step();
  EXPECT_EQ(scene.StatusText(), "Роздача карт...");
  // The deal takes 3 × 0.7 = 2.1 s, so the limit of 5 s leaves room for its start and the clock's
  // lag.
  ASSERT_TRUE(scene.RunUntil([&] { return !scene.View().PlayingGiveAnimation(); }, 5));
  // One sound for each card dealt: 3 players × 3 cards = 9.
  EXPECT_EQ(scene.Plays(kCardSound), 9u);
  EXPECT_FALSE(Me::Shown(scene.View().deckVisual.get()));
  for (const char* user : {"alice", "bob", Me::kLocalUser}) EXPECT_EQ(ShownCards(*scene.SeatOf(user)), 3) << user;
  EXPECT_EQ(scene.StatusText(), "Гра триває");
}

TEST(PokerSeatAnimationTest, ADealThatArrivesTooLateIsSkippedAndTheCardsAppearWithTheReveal) {
  PokerSceneFixture scene(Me::ThreeToStart());
  ASSERT_TRUE(scene.SeatThree());
  ASSERT_TRUE(scene.RunUntil([&] { return scene.Table().IsPlaying(); }, 10));
  scene.audio->Clear();
  // The client reads nothing until the server has finished the deal.
  scene.localLagging = true;
  // The condition reads the server's table, so it can come true while the client reads nothing.
  ASSERT_TRUE(scene.RunUntil([&] { return scene.Table().CardsAreGiven(); }, 10));
  scene.localLagging = false;
  // The first of these frames brings the client the whole backlog. Half a second is watched, so an
  // animation that starts late would be caught too.
  for (int frame = 0; frame < 10; ++frame) {
    scene.Step();
    EXPECT_FALSE(scene.View().PlayingGiveAnimation()) << frame;
  }
  EXPECT_EQ(scene.Plays(kCardSound), 0u);
  // With no animation and no card sound, the cards must still be there: skipping the deal may not
  // skip its result.
  for (const char* user : {"alice", "bob", Me::kLocalUser}) EXPECT_EQ(ShownCards(*scene.SeatOf(user)), 3) << user;
}

TEST(PokerSeatAnimationTest, TheSeatBarsCountDownTheApprovalTheTurnAndTheReturn) {
  PokerSceneFixture scene(Me::ThreeToStart());
  scene.SeatOpponent("alice", 0);
  scene.SeatOpponent("bob", 1);
  scene.JoinLocal();
  scene.Step();
  // Seated, not approved, no game: the turn bar counts the approval time down.
  ASSERT_TRUE(scene.Click(scene.View().Seat(2)->freeSeatButton->gameObject()));
  // Long enough for the bar to move visibly, yet far from the end of the 30 s approval time.
  scene.Advance(3);
  PokerPlayerGUI* mine = scene.SeatOf(Me::kLocalUser);
  ASSERT_NE(mine, nullptr);
  const PokerTablePlayer& me = *scene.ServerPlayer(Me::kLocalUser);
  EXPECT_TRUE(mine->turnProgressBar->gameObject().activeSelf());
  // The field holds the moment the wait began, in server time, so the subtraction gives the
  // seconds gone. After about 3 of 30 s the bar stands near 0.9, and the tolerance of 1e-4 amounts
  // to 3 ms.
  EXPECT_NEAR(mine->turnProgressBar->currentValue(), 1 - (scene.Now() - me.timeSinceApproveWait) / 30, 1e-4);
  EXPECT_FALSE(mine->returnProgressBar->gameObject().activeSelf());
  ASSERT_TRUE(scene.RunUntil([&] { return scene.ApproveWindow().IsActive(); }, 1));
  ASSERT_TRUE(scene.Click(scene.ApproveWindow().approveButton->gameObject()));
  scene.Settle();

  // His turn with the cards given: the turn bar of the current player only.
  ASSERT_TRUE(scene.RunUntilBetting());
  // Two seconds are well within the 20 s turn, so the player who is current has not run out of
  // time.
  scene.Advance(2);
  const PokerTablePlayer& current = *scene.Table().CurrentPlayer();
  for (const char* user : {"alice", "bob", Me::kLocalUser}) {
    const PokerPlayerGUI& seat = *scene.SeatOf(user);
    // The server decides whose bar is expected. The other two seats are checked as well, so a bar
    // left on from the approval would fail.
    const bool turn = current.userId == user;
    EXPECT_EQ(seat.turnProgressBar->gameObject().activeSelf(), turn) << user;
    EXPECT_EQ(Me::Shown(seat.activeBackground.get()), turn) << user;
    if (turn) {
      // The same formula over a 20 s turn: with 5 s gone the bar would read 0.75.
      EXPECT_NEAR(seat.turnProgressBar->currentValue(), 1 - (scene.Now() - current.timeSinceTurnStarted) / 20, 1e-4);
    }
  }

  // A lost connection: the player is off-game and his return bar counts the time he has.
  scene.DisconnectOpponent("bob");
  scene.Advance(3);
  // The player stays at the server's table after the loss, which keeps his seat and his replica
  // available for the checks below.
  const PokerTablePlayer* bobServer = scene.ServerPlayer("bob");
  ASSERT_NE(bobServer, nullptr);
  const PokerTablePlayer& bob = *bobServer;
  ASSERT_TRUE(bob.isOffGame);
  ASSERT_NE(scene.SeatOf("bob"), nullptr);
  const PokerPlayerGUI& bobSeat = *scene.SeatOf("bob");
  EXPECT_TRUE(bobSeat.returnProgressBar->gameObject().activeSelf());
  // The return time is 60 s, so some 3 s after the loss the bar is near 0.95.
  EXPECT_NEAR(bobSeat.returnProgressBar->currentValue(), 1 - (scene.Now() - bob.timeSinceDisconnectRequirement) / 60, 1e-4);
}

TEST(PokerSeatAnimationTest, TheHandValueBadgeReadsInTheCulturesDecimalSeparator) {
  // The value is given in tenths of a point: 265 reads as 26.5. The decimal is kept even when it
  // is zero.
  EXPECT_EQ(PokerPlayerGUI::PointsText(265), "26.5 Б");
  EXPECT_EQ(PokerPlayerGUI::PointsText(0), "0.0 Б");
  EXPECT_EQ(PokerPlayerGUI::PointsText(330), "33.0 Б");
  {
    // The comma holds until the end of this block, so the scene below runs in the culture that was
    // set before.
    NumberCulture::Scope comma(NumberCulture(","));
    EXPECT_EQ(PokerPlayerGUI::PointsText(265), "26,5 Б");
  }
  // The owner's badge once he views his cards; the others' stay hidden.
  PokerSceneFixture scene(Me::ThreeToStart());
  ASSERT_TRUE(scene.SeatThree());

  ASSERT_TRUE(scene.RunUntilLocalTurn());
  ASSERT_TRUE(Me::Shown(scene.MoveButton("ViewCards")));
  ASSERT_TRUE(scene.Click(*scene.MoveButton("ViewCards")));
  scene.Advance(0.2);
  const PokerPlayerGUI& mine = *scene.SeatOf(Me::kLocalUser);
  ASSERT_TRUE(Me::Shown(mine.pointsBadge.get()));
  // The expected text comes from the same formatter, so this checks which value is shown and does
  // not depend on the culture.
  EXPECT_EQ(mine.pointsBadgeText->text(), PokerPlayerGUI::PointsText(scene.Local()->data->HandValue()));
  // A hand worth zero would let a badge that was never filled with the real value pass.
  EXPECT_NE(scene.Local()->data->HandValue(), 0);
  EXPECT_FALSE(Me::Shown(scene.SeatOf("alice")->pointsBadge.get()));
}

// The win sequence of one seat, observed frame by frame from the moment its remote call arrives.
class WinSequenceTest : public ::testing::Test {
 protected:
  // The table needs three approved players, and here the local one joins without sitting down. No
  // game starts, so the results sent by the tests are what moves the seat.
  WinSequenceTest() : scene(Me::ThreeToStart()) {}
  void SetUp() override {
    scene.SeatOpponent("alice", 0);
    scene.SeatOpponent("bob", 1);
    scene.JoinLocal();
    scene.Step();
    // The seat is looked up once, after the step that lets the view bind alice's replica, and is
    // kept for the whole test.
    seat = scene.SeatOf("alice");
    ASSERT_NE(seat, nullptr);
  }
  // Sends the result and steps to `at` seconds after its arrival.
  void Finish(int totalBank, int finalBet, int remainder, int preWinBalance, int winAmount, bool hasWinners) {
    // The cards and the hand value are the same for each result. The tests vary the amounts and
    // whether there are winners.
    scene.ServerPlayer("alice")->GameFinishedRpc(totalBank, finalBet, remainder, preWinBalance, winAmount, CardsEnum::AceOfHearts,
                                                 CardsEnum::KingOfHearts, CardsEnum::QueenOfHearts, 310, hasWinners);
    // Pump delivers the call without passing time, so zero on the test's clock is the moment of
    // arrival.
    scene.Pump();
    elapsed = 0;
  }
  void StepTo(double at) {
    // Half a frame of slack absorbs the rounding error of the summed frames: StepTo(0.75) stops
    // after 15 frames and does not slip into a 16th. It only goes forward, so the moments in a
    // test must rise.
    while (elapsed + Me::kFrame / 2 < at) {
      scene.Step();
      elapsed += Me::kFrame;
    }
  }
  PokerChipGUI& Chip() const { return *seat->chipGUI; }
  // Looks at the chip's own flag, whether or not its parents are shown.
  bool ChipShown(const engine::Ref<PokerChipGUI>& chip) const { return chip && chip->gameObject().activeSelf(); }
  std::string Number(const engine::Ref<PokerChipGUI>& chip) const { return chip->valueText->text(); }

  PokerSceneFixture scene;
  PokerPlayerGUI* seat = nullptr;
  double elapsed = 0;
};

TEST_F(WinSequenceTest, RemainderBetAndWinMoveAtTheirMomentsWithTheDefaultTimes) {
  PokerTableGUI& view = scene.View();
  // A bank of 550, a bet of 100, a remainder of 50, a balance of 300 before the win and a win of
  // 400. The seat's chip starts with bet and remainder together, 100 + 50 = 150.
  Finish(550, 100, 50, 300, 400, true);
  EXPECT_TRUE(seat->IsFinishingGame());
  EXPECT_EQ(seat->balanceText->text(), "300");
  EXPECT_EQ(Number(seat->chipGUI), "150");
  // Each change is bracketed: still absent at 0.65 s, there at 0.75 s. A shift of more than a
  // frame in the timeline fails one side of the pair.
  StepTo(0.65);
  EXPECT_FALSE(ChipShown(view.remainderChipGUI));
  StepTo(0.75);
  ASSERT_TRUE(ChipShown(view.remainderChipGUI));
  EXPECT_EQ(Number(view.remainderChipGUI), "50");
  EXPECT_EQ(Number(seat->chipGUI), "100");
  StepTo(1.35);
  EXPECT_TRUE(ChipShown(view.remainderChipGUI));
  EXPECT_EQ(seat->balanceText->text(), "300");
  StepTo(1.45);
  EXPECT_FALSE(ChipShown(view.remainderChipGUI));
  // The remainder has come back to the player: 300 + 50 = 350.
  EXPECT_EQ(seat->balanceText->text(), "350");
  StepTo(2.95);
  EXPECT_EQ(Chip().transform().localPosition(), (engine::Vector2{0, 0}));
  StepTo(3.05);
  // The chip has left its resting place with the bet and is still visible on its way to the bank.
  EXPECT_NE(Chip().transform().localPosition(), (engine::Vector2{0, 0}));
  EXPECT_TRUE(ChipShown(seat->chipGUI));
  StepTo(3.65);
  EXPECT_TRUE(ChipShown(seat->chipGUI));
  StepTo(3.75);
  EXPECT_FALSE(ChipShown(seat->chipGUI));
  ASSERT_TRUE(ChipShown(view.tableBankGUI));
  // The bank's chip shows the whole bank of 550 once the seat's chip has arrived, not just this
  // player's 100.
  EXPECT_EQ(Number(view.tableBankGUI), "550");
  StepTo(4.7);
  EXPECT_FALSE(Me::Shown(seat->winMessage.get()));
  StepTo(4.8);
  EXPECT_TRUE(Me::Shown(seat->winMessage.get()));
  EXPECT_EQ(seat->winValueText->text(), "+400");
  // The seat's chip is used again, now to carry the win of 400 from the bank.
  EXPECT_EQ(Number(seat->chipGUI), "400");
  EXPECT_FALSE(ChipShown(view.tableBankGUI));
  StepTo(5.4);
  EXPECT_TRUE(ChipShown(seat->chipGUI));
  StepTo(5.5);
  EXPECT_FALSE(ChipShown(seat->chipGUI));
  // The end is compared with the server's own balance, not with the 350 + 400 = 750 that the sent
  // amounts would give.
  EXPECT_EQ(seat->balanceText->text(), std::to_string(scene.ServerPlayer("alice")->balance));
  StepTo(8.4);
  EXPECT_TRUE(seat->IsFinishingGame());
  EXPECT_TRUE(Me::Shown(seat->winMessage.get()));
  StepTo(8.5);
  EXPECT_FALSE(seat->IsFinishingGame());
  EXPECT_FALSE(Me::Shown(seat->winMessage.get()));
  // The chip must be back at its resting place, or the next sequence would start from the wrong
  // spot.
  EXPECT_EQ(Chip().transform().localPosition(), (engine::Vector2{0, 0}));
}

TEST_F(WinSequenceTest, ASecondResultEndsTheFirstSequenceAndStartsItsOwn) {
  Finish(550, 100, 50, 300, 400, true);
  StepTo(4.8);
  ASSERT_TRUE(Me::Shown(seat->winMessage.get()));
  // The second arrives: the first jumps to its end (banner down, balance settled), the second
  // shows its own numbers and runs its own timeline.
  Finish(80, 20, 0, 60, 0, true);
  // Still finishing, but now for the second result. Finish has reset the test's clock, so the
  // moments below count from the second arrival.
  EXPECT_TRUE(seat->IsFinishingGame());
  EXPECT_FALSE(Me::Shown(seat->winMessage.get()));
  EXPECT_EQ(seat->balanceText->text(), "60");
  // With no remainder the chip starts at the bet alone, 20 + 0.
  EXPECT_EQ(Number(seat->chipGUI), "20");
  EXPECT_FALSE(ChipShown(scene.View().remainderChipGUI));
  StepTo(3.75);
  EXPECT_FALSE(ChipShown(seat->chipGUI));
  EXPECT_EQ(Number(scene.View().tableBankGUI), "80");
  // A loser in a game with winners: no win step, and the full span of 8.45 s.
  StepTo(5.5);
  EXPECT_FALSE(Me::Shown(seat->winMessage.get()));
  StepTo(8.4);
  EXPECT_TRUE(seat->IsFinishingGame());
  StepTo(8.5);
  EXPECT_FALSE(seat->IsFinishingGame());
  EXPECT_EQ(seat->balanceText->text(), std::to_string(scene.ServerPlayer("alice")->balance));
}

TEST_F(WinSequenceTest, WithoutWinnersTheSequenceEndsAfterTheBetReachesTheBank) {
  // The last argument says that nobody won, so the sequence ends between 4.7 and 4.8 s, where the
  // first test sees the win banner appear.
  Finish(200, 60, 0, 40, 0, false);
  StepTo(4.7);
  EXPECT_TRUE(seat->IsFinishingGame());
  StepTo(4.8);
  EXPECT_FALSE(seat->IsFinishingGame());
}

}  // namespace
}  // namespace scenetest
