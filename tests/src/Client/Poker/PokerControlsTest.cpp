/*
 * Plays a three-seat poker table with server and client in one scene and checks which controls the
 * local player sees and what his taps send. Tests often write straight into the server's player
 * data, step the scene so the client's controls follow, then tap a button and read the result on
 * the server side. The waits matter: a check made before the data has crossed over would look at
 * the old state. Some tests start at the local player's turn, others walk through seating and
 * approval themselves.
 */
#include <gtest/gtest.h>

#include <deque>
#include <optional>

#include "Networking/Poker/PokerTablePlayerData.h"
#include "PokerSceneFixture.h"
#include "engine/Random.h"

namespace scenetest {
namespace {

using Me = PokerSceneFixture;

// Ties the name by which the fixture finds a button to the move flag that should make it visible.
struct MoveButton {
  const char* name;
  PokerMoves move;
};
// The visibility loops run over this table, so a move button left out of it goes unchecked.
constexpr MoveButton kMoveButtons[] = {{"Fall", PokerMoves::Fall},        {"Match", PokerMoves::Match},         {"Raise", PokerMoves::Raise},
                                       {"AllIn", PokerMoves::AllIn},      {"DarkCheck", PokerMoves::DarkCheck}, {"ViewCards", PokerMoves::ViewCards}};

// A table of three where it is the local player's turn in the betting.
class LocalTurnTest : public ::testing::Test {
 protected:
  // This is SetUp and not a constructor because the ASSERT macros return from a void function. If
  // seating or reaching the turn fails, the test body is skipped.
  void SetUp() override {
    ASSERT_TRUE(scene.SeatThree());
    ASSERT_TRUE(scene.RunUntilLocalTurn());
    scene.Step();
  }
  // The server's own record, not the client's copy in scene.Local()->data. Writing here bypasses
  // the game's rules, and the client sees the change only after the scene is stepped.
  PokerTablePlayerData& ServerData() const { return *scene.ServerPlayer(Me::kLocalUser)->data; }

  PokerSceneFixture scene{Me::ThreeToStart()};
};

TEST_F(LocalTurnTest, TheMoveButtonsAreExactlyTheAllowedMoves) {
  EXPECT_TRUE(Me::Shown(scene.Controls().turnUI.get()));
  EXPECT_FALSE(Me::Shown(scene.Controls().addBalanceButton.get()));
  EXPECT_FALSE(Me::Shown(scene.Controls().swaraJoinUI.get()));
  const PokerMoves original = ServerData().availableMoves;
  // Beside the real set, the cases cover no moves at all, three pairs and all six moves together,
  // so each button is seen both hidden and shown.
  const PokerMoves cases[] = {original,
                              PokerMoves::None,
                              PokerMoves::Fall | PokerMoves::Match,
                              PokerMoves::Raise | PokerMoves::AllIn,
                              PokerMoves::DarkCheck | PokerMoves::ViewCards,
                              PokerMoves::Fall | PokerMoves::Match | PokerMoves::Raise | PokerMoves::AllIn | PokerMoves::DarkCheck | PokerMoves::ViewCards};
  for (const PokerMoves moves : cases) {
    SCOPED_TRACE(static_cast<int>(moves));
    ServerData().availableMoves = moves;
    // The new flags must travel from the server's data to the client before the buttons are read.
    scene.Step();
    scene.Step();
    for (const MoveButton& button : kMoveButtons) EXPECT_EQ(Me::Shown(scene.MoveButton(button.name)), Can(moves, button.move)) << button.name;
  }
  // A tap that comes after its move was taken away sends nothing.
  ServerData().availableMoves = PokerMoves::Fall;
  scene.Step();
  scene.Step();
  const int bet = scene.ServerPlayer(Me::kLocalUser)->currentBet;
  // The Match button is hidden by now, so its handler is called directly, as a late tap would do.
  scene.Controls().MatchClicked();
  // Gives a wrongly sent move time to reach the server; checked at once, the bet would be
  // unchanged either way.
  scene.Advance(0.2);
  EXPECT_EQ(scene.ServerPlayer(Me::kLocalUser)->currentBet, bet);
  EXPECT_TRUE(scene.ServerPlayer(Me::kLocalUser)->isTurnTime);
  ServerData().availableMoves = original;
  scene.Step();
}

TEST_F(LocalTurnTest, TheDarkCheckAndAllInButtonsSendTheirMoves) {
  // The server offers a dark check: the tap lets his bet stand and passes the turn.
  ServerData().availableMoves = PokerMoves::DarkCheck | PokerMoves::Fall;
  scene.Step();
  scene.Step();
  const int bet = scene.ServerPlayer(Me::kLocalUser)->currentBet;
  ASSERT_TRUE(scene.Click(*scene.MoveButton("DarkCheck")));
  scene.Advance(0.2);
  // The turn must have passed with the bet unchanged. The bet alone could not tell an accepted
  // dark check from a tap that did nothing.
  EXPECT_FALSE(scene.ServerPlayer(Me::kLocalUser)->isTurnTime);
  EXPECT_EQ(scene.ServerPlayer(Me::kLocalUser)->currentBet, bet);
  // His next turn offers the all-in: everything he has goes in.
  ASSERT_TRUE(scene.RunUntilLocalTurn());
  ServerData().availableMoves = PokerMoves::AllIn | PokerMoves::Fall;
  scene.Step();
  scene.Step();
  ASSERT_TRUE(scene.Click(*scene.MoveButton("AllIn")));
  scene.Advance(0.2);
  EXPECT_EQ(scene.ServerPlayer(Me::kLocalUser)->balance, 0);
  EXPECT_TRUE(scene.ServerPlayer(Me::kLocalUser)->isAllIn);
}

TEST_F(LocalTurnTest, TheRaiseWindowOffersTheRangeMovesByTwoBlindsAndSendsTheChosenAmount) {
  ASSERT_TRUE(Me::Shown(scene.MoveButton("Raise")));
  ASSERT_TRUE(scene.Click(*scene.MoveButton("Raise")));
  PokerRaiseGUI& raise = scene.RaiseWindow();
  ASSERT_TRUE(raise.IsActive());
  // The client's copy of the data, since the window's labels and slider are filled on the client.
  const PokerTablePlayerData& data = *scene.Local()->data;
  EXPECT_EQ(raise.minRaiseText->text(), std::to_string(data.minRaise));
  EXPECT_EQ(raise.maxRaiseText->text(), std::to_string(data.maxRaise));
  EXPECT_EQ(raise.tableBlindText->text(), "10");
  EXPECT_EQ(raise.raiseSlider->minValue(), static_cast<float>(data.minRaise));
  EXPECT_EQ(raise.raiseSlider->maxValue(), static_cast<float>(data.maxRaise));
  EXPECT_EQ(raise.raiseSlider->value(), static_cast<float>(data.minRaise));
  scene.Step();
  // std::stol throws on text that does not begin with a number, so an empty timer fails the test
  // too. The bounds leave room for the part of the turn already spent.
  const long left = std::stol(raise.timerText->text());
  EXPECT_GE(left, 0);
  EXPECT_LE(left, 20);
  // Plus moves by twice the blind, never past the maximum.
  engine::GameObject* plus = scene.Find("Windows/RaiseWindow/Panel/Amount/Plus");
  ASSERT_NE(plus, nullptr);
  ASSERT_TRUE(scene.Click(*plus));
  // Twice the blind of 10 is 20. With a minimum of 20 and a maximum of 30, for example, the first
  // tap would give 30 and not 40.
  EXPECT_EQ(raise.raiseSlider->value(), std::min<float>(data.minRaise + 20, data.maxRaise));
  // Tap results are ignored, as only the end value matters. With the tap above this makes 101
  // steps of 20, so the maximum must lie within 2020 of the minimum for the next check to hold.
  for (int i = 0; i < 100; ++i) scene.Click(*plus);
  EXPECT_EQ(raise.raiseSlider->value(), static_cast<float>(data.maxRaise));
  ASSERT_TRUE(scene.Click(*scene.Find("Windows/RaiseWindow/Panel/Amount/Minus")));
  // Read before confirming, because the tap on Confirm closes the window.
  const int amount = static_cast<int>(raise.raiseSlider->value());
  const int before = scene.ServerPlayer(Me::kLocalUser)->currentBet;
  ASSERT_TRUE(scene.Click(*scene.Find("Windows/RaiseWindow/Panel/Buttons/Confirm")));
  scene.Advance(0.2);
  EXPECT_FALSE(raise.IsActive());
  // The chosen amount goes on top of the current bet; it is not the new total. A bet of 10 and an
  // amount of 40 end at 50.
  EXPECT_EQ(scene.ServerPlayer(Me::kLocalUser)->currentBet, before + amount);
  EXPECT_FALSE(scene.ServerPlayer(Me::kLocalUser)->isTurnTime);
}

TEST_F(LocalTurnTest, AnInvertedRaiseRangeIsTakenTheSlidersWayAndTheServerRefusesWhatIsStillOutOfIt) {
  ServerData().minRaise = 50;
  ServerData().maxRaise = 30;
  // Adds Raise to the moves already offered, so the button is there to tap whatever the table had
  // allowed.
  ServerData().availableMoves = ServerData().availableMoves.value() | PokerMoves::Raise;
  scene.Step();
  ASSERT_TRUE(scene.Click(*scene.MoveButton("Raise")));
  const ui::Slider& slider = *scene.RaiseWindow().raiseSlider;
  // The slider treats 50 and 30 as two ends in either order, so its value stays between them.
  EXPECT_GE(slider.value(), 30.0f);
  EXPECT_LE(slider.value(), 50.0f);
  const int before = scene.ServerPlayer(Me::kLocalUser)->currentBet;
  ASSERT_TRUE(scene.Click(*scene.Find("Windows/RaiseWindow/Panel/Buttons/Confirm")));
  scene.Advance(0.2);
  // No amount is both at least 50 and at most 30, so the server takes none. The refusal shows as
  // an unchanged bet and a turn that is still his.
  EXPECT_EQ(scene.ServerPlayer(Me::kLocalUser)->currentBet, before);
  EXPECT_TRUE(scene.ServerPlayer(Me::kLocalUser)->isTurnTime);
}

TEST_F(LocalTurnTest, TheRaiseWindowClosesWhenTheTurnEnds) {
  ASSERT_TRUE(scene.Click(*scene.MoveButton("Raise")));
  ASSERT_TRUE(scene.RaiseWindow().IsActive());
  // The turn runs out.
  ASSERT_TRUE(scene.RunUntil([&] { return !scene.Local()->isTurnTime; }, 25));
  scene.Step();
  EXPECT_FALSE(scene.RaiseWindow().IsActive());
  // The window's object must be hidden as well, not just report itself inactive.
  EXPECT_FALSE(Me::Shown(scene.Find("Windows/RaiseWindow")));
}

// The developer tools' stop hides the status line and the move controls; nothing shows them
// again until the table asks for them.
TEST_F(LocalTurnTest, HidingTheTableControlsHidesTheStatusLineAndTheMoveControls) {
  // Both are first seen on screen, so that finding them hidden later is the work of
  // HideTableControls.
  ASSERT_TRUE(Me::Shown(&scene.Controls().gameObject()));
  ASSERT_TRUE(Me::Shown(&scene.View().generalGUI->gameObject()));
  scene.View().HideTableControls();
  scene.Step();
  EXPECT_FALSE(Me::Shown(&scene.Controls().gameObject()));
  EXPECT_FALSE(Me::Shown(&scene.View().generalGUI->gameObject()));
}

TEST(PokerControlsTest, TheDealersButtonsStayHiddenBeforeTheDeal) {
  PokerSceneFixture scene(Me::ThreeToStart());
  // Nine cards from the top of the deck, then the local player (index 2) deals.
  std::optional<engine::ScopedRandomSource> script;
  // Draws are used in order, so the script must be in place before seating can start a game. Nine
  // zeros serve the three cards of each of three players and the 2 then picks the dealer; one
  // extra draw before that would shift the 2 to another use. Declared after the scene, the source
  // is also removed before the scene is destroyed.
  script.emplace(std::make_unique<pokertest::ScriptedRandomSource>(std::deque<std::uint32_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 2}));
  ASSERT_TRUE(scene.SeatThree());
  ASSERT_TRUE(scene.RunUntil([&] { return scene.Local()->isDealer && scene.Local()->isTurnTime && !scene.ClientTable()->CardsAreGiven(); }, 10));
  scene.Step();
  // The turn panel is open while all its move buttons are hidden: it is his turn, but as dealer,
  // with the cards still to be given.
  EXPECT_TRUE(Me::Shown(scene.Controls().turnUI.get()));
  for (const MoveButton& button : kMoveButtons) EXPECT_FALSE(Me::Shown(scene.MoveButton(button.name))) << button.name;
  EXPECT_EQ(scene.StatusText(), "Очікування команди дилера...");
}

TEST(PokerControlsTest, TheSeatControlsFollowTheLocalPlayersPlace) {
  PokerSceneFixture scene(Me::ThreeToStart());
  // Opponents take seats 0 and 1, which leaves seat 2 free for the local player.
  scene.SeatOpponent("alice", 0);
  scene.SeatOpponent("bob", 1);
  scene.JoinLocal();
  scene.Step();
  // Watching: the seat hint, nothing of the seated controls.
  EXPECT_TRUE(Me::Shown(scene.Controls().notInTableControls.get()));
  EXPECT_FALSE(Me::Shown(scene.Controls().inTableControls.get()));
  // Seated and waiting for his approval: neither.
  ASSERT_TRUE(scene.Click(scene.View().Seat(2)->freeSeatButton->gameObject()));
  // The seat request has to reach the server and its answer come back before the controls change.
  scene.Advance(0.2);
  EXPECT_FALSE(Me::Shown(scene.Controls().notInTableControls.get()));
  EXPECT_FALSE(Me::Shown(scene.Controls().inTableControls.get()));
  ASSERT_TRUE(scene.Click(scene.ApproveWindow().approveButton->gameObject()));
  scene.Settle();
  scene.Advance(0.2);
  EXPECT_TRUE(Me::Shown(scene.Controls().inTableControls.get()));
  // Between games with no swara pending there is nothing to add.
  EXPECT_FALSE(Me::Shown(scene.Controls().addBalanceButton.get()));
  // During a game, outside his turn, once the cards are dealt: he may add.
  ASSERT_TRUE(scene.RunUntil(
      [&] { return scene.ClientTable()->CardsAreGiven() && !scene.Local()->isTurnTime && scene.Table().CurrentPlayer() != nullptr; }, 10));
  scene.Step();
  EXPECT_TRUE(Me::Shown(scene.Controls().addBalanceButton.get()));
  // Off-game (as the server marks a player whose connection dropped): only the return control.
  scene.ServerPlayer(Me::kLocalUser)->isOffGame = true;
  // The flag was set on the server's player, so it needs steps to reach the client's controls.
  scene.Step();
  scene.Step();
  EXPECT_TRUE(Me::Shown(scene.Controls().offGameUI.get()));
  EXPECT_FALSE(Me::Shown(scene.Controls().inGameUI.get()));
}

TEST(PokerControlsTest, AddingBalanceAsksForAReApprovalOrSaysTheAccountCannotCoverIt) {
  for (const bool rich : {true, false}) {
    SCOPED_TRACE(rich ? "account covers the least buy-in" : "account is empty");
    PokerSceneFixture scene(Me::ThreeToStart());
    scene.SeatOpponent("alice", 0);
    scene.SeatOpponent("bob", 1);
    // With 100 the first buy-in still succeeds, but what remains does not cover another; with
    // 10000 it does.
    scene.JoinLocal(rich ? 10000 : 100);
    scene.Step();
    ASSERT_TRUE(scene.SitAndBuyIn(2));
    // The add button is offered only outside his turn with the cards dealt, so the tap has to wait
    // for that moment.
    ASSERT_TRUE(scene.RunUntil([&] { return scene.ClientTable()->CardsAreGiven() && !scene.Local()->isTurnTime; }, 10));
    scene.Step();
    ASSERT_TRUE(scene.Click(*scene.Controls().addBalanceButton));
    scene.Advance(0.3);
    if (rich) {
      // The server asks him again; the window offers the top-up with the skip button.
      EXPECT_FALSE(scene.View().insufficientFundsToAddBalanceModal->isOn());
      ASSERT_TRUE(scene.RunUntil([&] { return scene.ApproveWindow().IsActive(); }, 2));
      // He already has a seat, so declining the top-up means skipping it and not leaving the
      // table; the two buttons exclude each other.
      EXPECT_TRUE(Me::Shown(scene.ApproveWindow().declineSkipButton.get()));
      EXPECT_FALSE(Me::Shown(scene.ApproveWindow().declineLeaveButton.get()));
    } else {
      EXPECT_TRUE(scene.View().insufficientFundsToAddBalanceModal->isOn());
      // The refused top-up costs him nothing at the table: his earlier approval stands.
      EXPECT_TRUE(scene.Local()->isApproved);
    }
  }
}

}  // namespace
}  // namespace scenetest
