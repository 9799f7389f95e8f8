/*
 * Plays the buy-in, the swara offer, the status line and the sounds through a whole table scene.
 * The tests click what a player would click, let simulated time pass, and then compare the windows
 * and texts with the client's and the server's state. Two fixtures bring the table to the point
 * where an offer is open; the last two tests build their own scene. Checks that depend on the
 * server come after a wait, since a click shows its result only once the scene has run on.
 */
#include <gtest/gtest.h>

#include "Networking/Poker/PokerTablePlayerData.h"
#include "PokerSceneFixture.h"

namespace scenetest {
namespace {

using Me = PokerSceneFixture;

// The local player has joined a table with alice and bob seated and has not sat down.
class BuyInTest : public ::testing::Test {
 protected:
  // `accountNow`: what the client knows the account to hold by the time the window opens (the
  // user spent the rest elsewhere meanwhile).
  void Join(int account, int accountNow = -1) {
    // The opponents take seats 0 and 1 before the local player joins, so seat 2 is free for the
    // click below.
    scene.SeatOpponent("alice", 0);
    scene.SeatOpponent("bob", 1);
    scene.JoinLocal(account);
    scene.Step();
    ASSERT_TRUE(scene.Click(scene.View().Seat(2)->freeSeatButton->gameObject()));
    // Set between the click on the seat and the opening of the window, so that the window is built
    // from the lower figure. The default of -1 leaves the balance alone, while 0 counts as a real
    // balance.
    if (accountNow >= 0) scene.Local()->totalBalance = accountNow;
    ASSERT_TRUE(scene.RunUntil([&] { return scene.ApproveWindow().IsActive(); }, 2));
    scene.Step();
  }
  PokerApproveGUI& Window() const { return scene.ApproveWindow(); }

  // GoogleTest builds a new fixture for each test, so no seat, balance or open window carries
  // over.
  PokerSceneFixture scene{Me::ThreeToStart()};
};

TEST_F(BuyInTest, AFirstBuyInOffersTheTablesRangeALeaveButtonAndTheApprovalCountdown) {
  Join(10000);
  EXPECT_EQ(Window().MinBalance(), 100);
  EXPECT_EQ(Window().MaxBalance(), 1000);
  EXPECT_EQ(Window().balanceSlider->minValue(), 100.0f);
  EXPECT_EQ(Window().balanceSlider->maxValue(), 1000.0f);
  EXPECT_EQ(Window().totalBalanceText->text(), "10000");
  EXPECT_EQ(Window().gameBalanceText->text(), "0");
  EXPECT_TRUE(Me::Shown(Window().declineLeaveButton.get()));
  EXPECT_FALSE(Me::Shown(Window().declineSkipButton.get()));
  EXPECT_FALSE(Me::Shown(Window().insufficientFundsNotice.get()));
  scene.Advance(2);
  EXPECT_EQ(Window().timerText->text(), "27");
  // Half way along the slider.
  ASSERT_TRUE(scene.Click(Window().balanceSlider->gameObject(), 0.5f));
  // The middle of 100 to 1000 is 550. The click may land slightly beside it, so the value is read
  // back and the money checks below use that exact number instead of 550.
  const int chosen = static_cast<int>(Window().balanceSlider->value());
  EXPECT_NEAR(chosen, 550, 5);
  ASSERT_TRUE(scene.Click(Window().approveButton->gameObject()));
  scene.Settle();
  scene.Advance(0.2);
  EXPECT_FALSE(Window().IsActive());
  EXPECT_TRUE(scene.Local()->isApproved);
  // The chips at the table and the money taken from the account must be the same amount: a choice
  // of 550 leaves 9450 of the 10000.
  EXPECT_EQ(scene.ServerPlayer(Me::kLocalUser)->balance, chosen);
  EXPECT_EQ(scene.game.backend->accounts[Me::kLocalUser], 10000 - chosen);
}

// The client believes in 50 while the least buy-in is 100, so both the slider and the approve
// button are locked and leaving is the way out.
TEST_F(BuyInTest, AnAccountThatCannotCoverTheLeastBuyInIsToldSoAndMayLeave) {
  Join(10000, 50);
  EXPECT_TRUE(Me::Shown(Window().insufficientFundsNotice.get()));
  EXPECT_FALSE(Window().approveButton->interactable());
  EXPECT_FALSE(Window().balanceSlider->interactable());
  EXPECT_TRUE(Me::Shown(Window().declineLeaveButton.get()));
  // Nothing approves him behind his back.
  scene.Advance(1);
  // Asks the server's player, so an approval the client has not yet heard of would be noticed too.
  EXPECT_FALSE(scene.ServerPlayer(Me::kLocalUser)->isApproved);
  ASSERT_TRUE(scene.Click(*Window().declineLeaveButton));
  scene.Advance(0.3);
  EXPECT_FALSE(scene.Local()->isInTable);
  EXPECT_FALSE(Window().IsActive());
}

TEST_F(BuyInTest, AHideCancelsAShowStillPending) {
  Join(10000);
  // Closes the window that Join opened; otherwise the last checks could not tell a cancelled show
  // from a window that had been open all along.
  Window().HideApproveWindow();
  Window().ShowApproveWindow(*scene.Local());
  EXPECT_TRUE(Window().IsShowPending());
  Window().HideApproveWindow();
  // A show that survived the hide would come up later and not at once, so time has to pass before
  // the check.
  scene.Advance(0.2);
  EXPECT_FALSE(Window().IsActive());
  EXPECT_FALSE(Me::Shown(scene.Find("Windows/ApproveWindow")));
}

// A swara of alice and bob, the local player outside it.
class SwaraOfferTest : public ::testing::Test {
 protected:
  // With raiseAll false the local player can still pay the cost of joining; with true he falls
  // short of it. Both tests assert this before they rely on it.
  void Play(bool raiseAll) {
    ASSERT_TRUE(scene.SeatThree());
    // Cleared after the seating, so that the sounds counted later belong to the hand itself.
    scene.audio->Clear();
    ASSERT_TRUE(scene.PlayIntoSwara(raiseAll));
    // The offer is examined between two matches, so the current one has to end first.
    ASSERT_TRUE(scene.RunUntil([&] { return !scene.ClientTable()->IsPlaying(); }, 10));
    scene.Step();
    ASSERT_EQ(scene.ClientTable()->SwaraIndex(), 2);
  }

  PokerSceneFixture scene{Me::ThreeToStart()};
};

TEST_F(SwaraOfferTest, AJoinerWhoseBalanceCoversTheCostJoinsAtOnce) {
  Play(false);
  const PokerTableController& table = *scene.ClientTable();
  EXPECT_EQ(scene.Plays("swara"), 1u);
  ASSERT_TRUE(scene.View().swaraBankGUI->gameObject().activeSelf());
  EXPECT_EQ(scene.View().swaraBankGUI->valueText->text(), std::to_string(table.SwaraBank()));
  EXPECT_TRUE(Me::Shown(scene.StatusLine().swaraImage.get()));
  EXPECT_FALSE(Me::Shown(scene.StatusLine().swaraParticipationMark.get()));
  const std::string status = scene.StatusText();
  // rfind with position 0 can match only at the start, so this tests the prefix and leaves the
  // changing number of seconds open.
  EXPECT_EQ(status.rfind("Гра почнеться через ", 0), 0u) << status;
  ASSERT_TRUE(Me::Shown(scene.Controls().swaraJoinUI.get()));
  EXPECT_EQ(scene.Controls().swaraJoinText->text(), "Свара! Участь коштує " + std::to_string(table.SwaraJoinCost()));
  EXPECT_FALSE(Me::Shown(scene.Controls().addBalanceButton.get()));
  ASSERT_GE(scene.Local()->balance, table.SwaraJoinCost());
  ASSERT_TRUE(scene.Click(*scene.Find("Controls/InTable/InGame/SwaraJoin/Accept")));
  scene.Settle();
  scene.Advance(0.2);
  EXPECT_TRUE(scene.Local()->data->participatesInSwara);
  EXPECT_FALSE(scene.SwaraWindow().IsActive());
  EXPECT_FALSE(Me::Shown(scene.Controls().swaraJoinUI.get()));
  EXPECT_TRUE(Me::Shown(scene.StatusLine().swaraParticipationMark.get()));
}

TEST_F(SwaraOfferTest, AJoinerShortOfTheCostBringsMoneyThroughTheSwaraWindow) {
  Play(true);
  const PokerTableController& table = *scene.ClientTable();
  ASSERT_LT(scene.Local()->balance, table.SwaraJoinCost());
  ASSERT_TRUE(scene.Click(*scene.Find("Controls/InTable/InGame/SwaraJoin/Accept")));
  PokerJoinSwaraGUI& window = scene.SwaraWindow();
  ASSERT_TRUE(window.IsActive());
  // The payment must lift the balance to the largest of the three sums. With a minimum buy-in of
  // 100, a cost of 300, a smaller blind and 40 in hand, the least payment is 260.
  const int least = std::max({table.Blind(), table.MinBuyIn(), table.SwaraJoinCost()}) - scene.Local()->balance;
  EXPECT_EQ(window.MinBalance(), least);
  // The upper end lets him pay the cost and still hold a full buy-in: with a cost of 300, a
  // maximum of 1000 and 40 in hand that is 1260, unless his account holds less.
  EXPECT_EQ(window.MaxBalance(), std::min(scene.Local()->totalBalance.value(), table.SwaraJoinCost() + table.MaxBuyIn() - scene.Local()->balance));
  EXPECT_EQ(window.joinCostText->text(), std::to_string(table.SwaraJoinCost()));
  scene.Step();
  // The text must be a plain number, as stol throws on anything else. A range is checked because
  // part of the countdown has already run.
  const long left = std::stol(window.timerText->text());
  EXPECT_GT(left, 0);
  EXPECT_LE(left, 10);
  ASSERT_TRUE(scene.Click(window.approveButton->gameObject()));
  scene.Settle();
  scene.Advance(0.3);
  EXPECT_TRUE(scene.ServerPlayer(Me::kLocalUser)->data->participatesInSwara);
  EXPECT_FALSE(window.IsActive());
}

TEST(PokerStatusLineTest, TheStatusLineTellsWhatTheTableIsDoing) {
  pokertest::PokerTableOptions options;
  options.timeToStartMatch = 3;
  PokerSceneFixture scene(options);
  scene.SeatOpponent("alice", 0);
  scene.LoadScene();
  // Called by hand before the local player joins, to show that an update without a table leaves
  // the line empty.
  scene.StatusLine().UpdateGUI();
  EXPECT_EQ(scene.StatusText(), "") << "no table known yet";
  scene.JoinLocal();
  scene.Step();
  scene.Step();
  EXPECT_EQ(scene.StatusText(), "Недостатньо гравців");
  ASSERT_TRUE(scene.SitAndBuyIn(2));
  ASSERT_GT(scene.ClientTable()->StartTime(), 0);
  EXPECT_EQ(scene.StatusText(), "Гра скоро почнеться...");
  // A client that hears nothing more sees the start time pass: after a second overdue it waits.
  scene.localLagging = true;
  // The start lies at most 3 s ahead, so after 3.1 s it is overdue by less than the second of
  // grace; the next 1.1 s go past it.
  scene.Advance(3.1);
  EXPECT_EQ(scene.StatusText(), "Гра скоро почнеться...");
  scene.Advance(1.1);
  EXPECT_EQ(scene.StatusText(), "Очікування гравців...");
  scene.localLagging = false;
  ASSERT_TRUE(scene.RunUntil([&] { return scene.ClientTable()->IsPlaying(); }, 2));
  scene.Step();
  EXPECT_NE(scene.StatusText(), "Очікування гравців...");
}

TEST(PokerSoundsTest, ChipsOnActionsTheCountdownOnTheLocalTurnAndTheWinOfTheLocalPlayer) {
  PokerSceneFixture scene(Me::ThreeToStart());
  ASSERT_TRUE(scene.SeatThree());
  ASSERT_TRUE(scene.RunUntilBetting());
  // Drops the sounds from before the betting, so the chips counted below come from moves.
  scene.audio->Clear();
  ASSERT_TRUE(scene.RunUntilLocalTurn());
  // Every opponent's move before his turn put chips on the table with its sound.
  EXPECT_GE(scene.Plays("chips"), 1u);
  // The countdown starts once less than 5.4 s of the 20 s turn are left, and stops with his move.
  EXPECT_EQ(scene.Plays("countdown"), 0u);
  // Brackets the threshold: after 14.4 s there are 5.6 s left, just too many, and 0.4 s later
  // there are 5.2 s, which is below 5.4.
  scene.Advance(14.4);
  EXPECT_EQ(scene.Plays("countdown"), 0u);
  scene.Advance(0.4);
  EXPECT_EQ(scene.Plays("countdown"), 1u);
  scene.Advance(0.5);
  EXPECT_EQ(scene.Plays("countdown"), 1u) << "a countdown that plays is not restarted";
  ASSERT_TRUE(scene.Click(*scene.MoveButton("Raise")));
  // The Raise button only opens the window; the move is made by this confirmation, and the
  // countdown stops after it.
  ASSERT_TRUE(scene.Click(*scene.Find("Windows/RaiseWindow/Panel/Buttons/Confirm")));
  scene.Advance(0.3);
  EXPECT_EQ(scene.Stops("countdown"), 1u);
  // The others give up: the local player wins, with the win sound at the win step.
  ASSERT_TRUE(scene.OpponentsFallUntilTheEnd());
  EXPECT_EQ(scene.Plays("win"), 0u);
  ASSERT_TRUE(scene.RunUntil([&] { return scene.Plays("win") == 1; }, 6));
  EXPECT_TRUE(Me::Shown(scene.SeatOf(Me::kLocalUser)->winMessage.get()));
}

}  // namespace
}  // namespace scenetest
