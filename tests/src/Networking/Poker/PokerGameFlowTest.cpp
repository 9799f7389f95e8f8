#include <gtest/gtest.h>

#include "Core/PokerHandValueEvaluator.h"
#include "Networking/TableNetworkCalls.h"
#include "PokerTestSupport.h"
#include "engine/Time.h"
#include "net/NetworkReader.h"

namespace pokertest {
namespace {

using A = MatchActionEnum;

// Two players of 100 at a blind of 10; the scripted deck deals alice the three lowest cards
// and bob the next three, and bob deals.
class TwoPlayerGameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    alice = &f.Seat("alice", 0);
    bob = &f.Seat("bob", 1);
    script.emplace(std::make_unique<ScriptedRandomSource>(std::deque<std::uint32_t>{0, 0, 0, 0, 0, 0, 1}));
    ASSERT_TRUE(f.RunUntilBetting());
    chips = f.AllChips();
  }
  PokerTablePlayer& Server(const PokerClient* client) const { return *f.Player(client->userId); }

  PokerFixture f;
  PokerClient* alice = nullptr;
  PokerClient* bob = nullptr;
  std::optional<engine::ScopedRandomSource> script;
  std::int64_t chips = 0;
};

TEST_F(TwoPlayerGameTest, TheMatchHistoryOfAWholeGame) {
  EXPECT_EQ(f.table->CurrentDealer(), &Server(bob));
  ASSERT_EQ(f.table->CurrentPlayer(), &Server(alice));
  alice->Local()->RaiseCmd(30);
  f.Pump();
  ASSERT_EQ(f.table->CurrentPlayer(), &Server(bob));
  bob->Local()->ViewCardsCmd();
  f.Pump();
  bob->Local()->FallCmd();
  f.Pump();
  ASSERT_TRUE(f.table->IsFinishingGame());
  EXPECT_EQ(f.AllChips(), chips);

  const int aliceHand = PokerHandValueEvaluator::EvaluateHandValue(CardsEnum::AceOfSpades, CardsEnum::SixOfSpades, CardsEnum::SevenOfSpades);
  const int bobHand = PokerHandValueEvaluator::EvaluateHandValue(CardsEnum::EightOfSpades, CardsEnum::NineOfSpades, CardsEnum::TenOfSpades);
  const std::vector<HistoryLine> expected{
      {0, A::BalanceValue, 100},      {0, A::CardValue, 1},       {0, A::CardValue, 6},       {0, A::CardValue, 7},
      {0, A::HandValue, aliceHand},   {1, A::BalanceValue, 100},  {1, A::CardValue, 8},       {1, A::CardValue, 9},
      {1, A::CardValue, 10},          {1, A::HandValue, bobHand}, {0, A::PokerAnteBank, 10},  {1, A::PokerAnteBank, 10},
      {1, A::PokerCardsAreGiven, 0},  {0, A::PokerDarkRaise, 30}, {1, A::PokerViewedCards, 0}, {1, A::PokerFall, 0},
      {0, A::PokerWin, 19},           {0, A::FinalBalanceValue, 109}, {1, A::FinalBalanceValue, 90},
  };
  ASSERT_EQ(f.backend->matches.size(), 1u);
  const MatchHistory& match = f.backend->matches.front();
  EXPECT_EQ(HistoryOf(match.history), expected);
  EXPECT_EQ(match.players, (std::vector<std::string>{"alice", "bob"}));
  EXPECT_EQ(f.backend->commission, 1);
  EXPECT_EQ(f.backend->playerCommission["alice"], 1);
  EXPECT_EQ(f.backend->games["alice"], (std::pair<int, int>{1, 1}));
  EXPECT_EQ(f.backend->games["bob"], (std::pair<int, int>{1, 0}));
  EXPECT_EQ(f.table->LastWinners(), (std::vector<engine::Ref<PokerTablePlayer>>{&Server(alice)}));
}

// Seats the users with 100 each, then gives them the balances of the case before the start.
struct AnteCase {
  const char* name;
  std::vector<int> balances;
  std::vector<int> antes;
  std::vector<bool> allIn;
  int maxDarkBet;
  bool settledAfterDeal;
};

TEST(PokerGameStartTest, AntesAndTheDarkCap) {
  const AnteCase cases[] = {
      {"second highest of min(balance, blind): 10", {50, 30, 4}, {10, 10, 4}, {false, false, true}, 0, false},
      {"second highest: 6", {50, 6, 4}, {6, 6, 4}, {false, true, true}, 0, true},
      {"both pay the blind", {100, 100}, {10, 10}, {false, false}, 45, false},
      {"a balance of 1 after the ante closes dark play", {100, 11}, {10, 10}, {false, false}, 0, false},
      {"a balance equal to the ante is all-in", {100, 10}, {10, 10}, {false, true}, 0, true},
      {"a single player pays an ante of 0", {100}, {0}, {false}, 50, true},
  };
  for (const AnteCase& c : cases) {
    SCOPED_TRACE(c.name);
    PokerTableOptions options;
    options.minPlayers = 1;
    PokerFixture f(options);
    std::vector<std::string> users;
    for (std::size_t i = 0; i < c.balances.size(); ++i) {
      users.push_back("u" + std::to_string(i));
      f.Seat(users.back(), static_cast<std::int16_t>(i));
    }
    for (std::size_t i = 0; i < users.size(); ++i) f.Player(users[i])->balance = c.balances[i];
    ASSERT_TRUE(f.RunUntilPlaying());
    std::vector<int> antes;
    std::vector<bool> allIn;
    for (const std::string& user : users) {
      antes.push_back(f.Player(user)->anteBet);
      allIn.push_back(f.Player(user)->isAllIn);
    }
    EXPECT_EQ(antes, c.antes);
    EXPECT_EQ(allIn, c.allIn);
    EXPECT_EQ(f.table->MaxDarkBet(), c.maxDarkBet);
    EXPECT_EQ(f.table->CanPlayDark(), c.maxDarkBet > 0);
    const auto& history = f.table->MatchHistoryEntries();
    for (std::size_t i = 0; i < users.size(); ++i) {
      const A code = c.allIn[i] ? A::PokerAnteBankAllIn : A::PokerAnteBank;
      EXPECT_EQ(std::count_if(history.begin(), history.end(),
                              [&](const MatchHistoryEntry& e) { return e.userIndex == i && e.action == code && e.value == c.antes[i]; }),
                1);
    }
    // Settled right after the deal, or the first betting turn.
    ASSERT_TRUE(f.RunUntil([&] { return f.table->CardsAreGiven(); }));
    EXPECT_EQ(f.table->IsFinishingGame(), c.settledAfterDeal);
  }
}

// Four players; the dealer is the first, so turns go 1, 2, 3, 0.
class FourPlayerGameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 4; ++i) players.push_back(&f.Seat("p" + std::to_string(i), static_cast<std::int16_t>(i)));
    ASSERT_TRUE(f.RunUntilBetting());
    chips = f.AllChips();
  }
  PokerTablePlayer* Server(int i) const { return f.Player(players[static_cast<std::size_t>(i)]->userId); }
  PokerTablePlayer* Local(int i) const { return players[static_cast<std::size_t>(i)]->Local(); }
  int Turn() const { return f.table->CurrentPlayerIndex(); }

  PokerFixture f;
  // After the fixture's own source: every draw is 0, so the first player deals.
  engine::ScopedRandomSource script{std::make_unique<ScriptedRandomSource>(std::deque<std::uint32_t>{})};
  std::vector<PokerClient*> players;
  std::int64_t chips = 0;
};

TEST_F(FourPlayerGameTest, TurnsGoInSeatOrderToTheLastRaiser) {
  ASSERT_EQ(f.table->CurrentDealer(), Server(0));
  EXPECT_EQ(Turn(), 1);
  Local(1)->RaiseCmd(20);
  f.Pump();
  EXPECT_EQ(Turn(), 2);
  Local(2)->FallCmd();
  f.Pump();
  EXPECT_EQ(Turn(), 3);
  Local(3)->MatchCmd();
  f.Pump();
  EXPECT_EQ(Turn(), 0);
  Local(0)->MatchCmd();
  f.Pump();
  // The turn would come back to the last raiser: the betting is over.
  EXPECT_TRUE(f.table->IsFinishingGame());
  EXPECT_EQ(f.AllChips(), chips);
}

TEST_F(FourPlayerGameTest, FallenAndAllInPlayersAreSkipped) {
  Local(1)->ViewCardsCmd();
  f.Pump();
  EXPECT_EQ(Turn(), 1) << "viewing the cards keeps the turn";
  Local(1)->RaiseCmd(Server(1)->balance);
  f.Pump();
  EXPECT_TRUE(Server(1)->isAllIn);
  EXPECT_EQ(f.table->LastRaiserIndex(), 1);
  Local(2)->FallCmd();
  f.Pump();
  Local(3)->FallCmd();
  f.Pump();
  // Two left, one of them all-in: player 0 acts, then nobody can.
  EXPECT_EQ(Turn(), 0);
  Local(0)->FallCmd();
  f.Pump();
  EXPECT_TRUE(f.table->IsFinishingGame());
  EXPECT_EQ(f.AllChips(), chips);
}

TEST_F(FourPlayerGameTest, MovesOfAnyoneButTheCurrentPlayerChangeNothing) {
  const PokerTablePlayerData& data = *Server(1)->data;
  ASSERT_TRUE(Can(data.availableMoves, PokerMoves::Raise));
  Local(2)->RaiseCmd(20);
  Local(3)->FallCmd();
  Local(0)->ViewCardsCmd();
  Local(1)->RaiseCmd(data.maxRaise + 1);
  Local(1)->MatchCmd();
  f.Pump();
  EXPECT_EQ(Turn(), 1);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(Server(i)->currentBet, 0);
    EXPECT_FALSE(Server(i)->isFallen);
    EXPECT_FALSE(Server(i)->viewedCards);
  }
  EXPECT_EQ(f.AllChips(), chips);
}

TEST_F(FourPlayerGameTest, ATimedOutPlayerIsFoldedAndOffGame) {
  f.Advance(20);
  EXPECT_EQ(Turn(), 1);
  f.Frame();
  EXPECT_TRUE(Server(1)->isFallen);
  EXPECT_TRUE(Server(1)->isOffGame);
  EXPECT_EQ(Turn(), 2);
}

TEST_F(FourPlayerGameTest, ACommandAfterTheBettingEndedChangesNothing) {
  for (int i : {1, 2, 3}) {
    Local(i)->FallCmd();
    f.Pump();
  }
  ASSERT_TRUE(f.table->IsFinishingGame());
  const int balance = Server(0)->balance;
  Local(0)->RaiseCmd(10);
  Local(0)->AllInCmd();
  f.Pump();
  EXPECT_EQ(Server(0)->balance, balance);
  EXPECT_EQ(f.AllChips(), chips);
}

// The deal delay runs from the start of the game; the deal wait is 0.7 s per dealt player plus
// 0.1 s; frames are 0.25 s, so each step lands on the first frame past its limit.
TEST(PokerDealTest, DealDelayAndDealWait) {
  struct Case {
    const char* name;
    float animationTime;
    int players;
    double dealStartsAfter;
    double firstTurnAfterDeal;
  };
  const Case cases[] = {
      {"0.7 s per player, four players", 0.7f, 4, 0.75, 3.0},
      {"a long animation", 1.0f, 2, 1.25, 2.25},
      {"at least the shortest delay", 0.3f, 2, 0.75, 0.75},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PokerTableOptions options;
    options.templateSettings.defaultAnimationTime = c.animationTime;
    PokerFixture f(options);
    PokerClient* watcher = nullptr;
    for (int i = 0; i < c.players; ++i) {
      PokerClient& client = f.Seat("p" + std::to_string(i), static_cast<std::int16_t>(i), 100, 10000, i == 0);
      if (i == 0) watcher = &client;
    }
    ASSERT_TRUE(f.RunUntilPlaying());
    const double start = engine::Time::unscaledTime();
    ASSERT_TRUE(f.RunUntil([&] { return f.table->IsGivingCards(); }));
    EXPECT_DOUBLE_EQ(engine::Time::unscaledTime() - start, c.dealStartsAfter);
    const double dealt = engine::Time::unscaledTime();
    // The clients are told when the animation ends.
    const std::vector<ReceivedCall> calls = RemoteCallsIn(watcher->received);
    const auto give = std::find_if(calls.begin(), calls.end(), [](const ReceivedCall& call) {
      return call.callId == TableNetworkCalls::GiveCardsRpc.signature.wireId();
    });
    ASSERT_NE(give, calls.end());
    net::NetworkReader payload(give->payload);
    double endTime = 0;
    ASSERT_TRUE(payload.ReadDouble(endTime));
    EXPECT_NEAR(endTime - dealt, c.animationTime * c.players, 1e-5);
    EXPECT_FALSE(f.table->CurrentPlayer()->isTurnTime);
    ASSERT_TRUE(f.RunUntil([&] { return f.table->CardsAreGiven(); }));
    EXPECT_DOUBLE_EQ(engine::Time::unscaledTime() - dealt, c.firstTurnAfterDeal);
    EXPECT_FALSE(f.table->IsGivingCards());
    EXPECT_TRUE(f.table->CurrentPlayer()->isTurnTime);
  }
}

TEST_F(TwoPlayerGameTest, TheEndWaitWithWinnersLasts845Seconds) {
  alice->Local()->FallCmd();
  f.Pump();
  ASSERT_TRUE(f.table->IsFinishingGame());
  f.Advance(8.25);
  EXPECT_TRUE(f.table->IsPlaying());
  f.Frame();
  EXPECT_FALSE(f.table->IsPlaying());
  EXPECT_FALSE(f.table->IsFinishingGame());
  EXPECT_EQ(f.AllChips(), chips);
}

// A table destroyed in the middle of a game (not through its termination) still gives every
// chip back: the unsettled stakes to their players, then their table money to the accounts.
TEST_F(TwoPlayerGameTest, ATableDestroyedDuringAGameLosesNoChip) {
  alice->Local()->RaiseCmd(30);
  f.Pump();
  ASSERT_EQ(f.AllChips(), chips);
  engine::Destroy(f.table->gameObject());
  f.Frame();
  EXPECT_EQ(f.AllChips(), chips);
  for (const PokerTablePlayer* player : f.LivePlayers()) EXPECT_EQ(player->balance, 0);
}

// A table server that dies mid-game leaves the game void: once the escrows are returned each
// player has what he held before it.
TEST_F(TwoPlayerGameTest, ATableServerThatDiesMidGameLeavesEachPlayerWhatHeHeldBeforeIt) {
  alice->Local()->RaiseCmd(30);
  f.Pump();
  EXPECT_EQ(f.backend->escrows, (std::map<std::string, std::int64_t>{{"alice", 100}, {"bob", 100}}));
  f.backend->Crash();
  engine::Destroy(f.table->gameObject());
  f.Frame();
  f.backend->ReturnEscrows();
  EXPECT_EQ(f.backend->accounts, (std::map<std::string, std::int64_t>{{"alice", 10000}, {"bob", 10000}}));
}

// Two stakes near the int limit make a pot past it: the winner gets all of it (what his table
// money cannot hold goes to his account).
TEST(PokerBigPotTest, AWinPastTheIntLimitIsPaidInFull) {
  PokerTableOptions options;
  options.maxBuyIn = 2'000'000'000;
  PokerFixture f(options);
  PokerClient& alice = f.Seat("alice", 0, 1'500'000'000, 2'000'000'000);
  PokerClient& bob = f.Seat("bob", 1, 1'500'000'000, 2'000'000'000);
  ASSERT_TRUE(f.RunUntilBetting());
  const std::int64_t chips = f.AllChips();

  // The first raises all he has; the second cannot raise above it and goes all in.
  for (int move = 0; move < 2; ++move) {
    ASSERT_NE(f.table->CurrentPlayer(), nullptr);
    PokerClient& current = f.table->CurrentPlayer() == f.Player(alice.userId) ? alice : bob;
    current.Local()->ViewCardsCmd();
    f.Pump();
    if (move == 0) {
      current.Local()->RaiseCmd(current.Local()->balance);
    } else {
      current.Local()->AllInCmd();
    }
    f.Pump();
  }
  ASSERT_TRUE(f.table->IsFinishingGame());
  EXPECT_EQ(f.AllChips(), chips);
  ASSERT_TRUE(f.RunUntilIdle());
  EXPECT_EQ(f.AllChips(), chips);
}

// Stops at each phase of a game: before the settlement every stake comes back; after it,
// nothing is paid twice. Either way the next game starts clean.
TEST(PokerStopTest, AStoppedGameReturnsWhatWasNotPaidOut) {
  struct Case {
    const char* name;
    void (*reach)(PokerFixture&, PokerClient&, PokerClient&);
    bool settled;
  };
  const Case cases[] = {
      {"during the deal delay", [](PokerFixture& f, PokerClient&, PokerClient&) { ASSERT_TRUE(f.RunUntilPlaying()); }, false},
      {"during the deal wait",
       [](PokerFixture& f, PokerClient&, PokerClient&) { ASSERT_TRUE(f.RunUntil([&] { return f.table->IsGivingCards(); })); }, false},
      {"during the betting",
       [](PokerFixture& f, PokerClient& a, PokerClient& b) {
         ASSERT_TRUE(f.RunUntilBetting());
         PokerClient& current = f.table->CurrentPlayer() == f.Player(a.userId) ? a : b;
         current.Local()->RaiseCmd(30);
         f.Pump();
       },
       false},
      {"during the end wait",
       [](PokerFixture& f, PokerClient& a, PokerClient& b) {
         ASSERT_TRUE(f.RunUntilBetting());
         PokerClient& current = f.table->CurrentPlayer() == f.Player(a.userId) ? a : b;
         current.Local()->RaiseCmd(30);
         f.Pump();
         PokerClient& other = &current == &a ? b : a;
         other.Local()->FallCmd();
         f.Pump();
         ASSERT_TRUE(f.table->IsFinishingGame());
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PokerFixture f;
    PokerClient& a = f.Seat("a", 0);
    PokerClient& b = f.Seat("b", 1);
    const std::int64_t chips = f.AllChips();
    c.reach(f, a, b);
    const int balanceA = f.Player("a")->balance;
    const int balanceB = f.Player("b")->balance;
    f.table->StopGame();
    f.Pump();
    EXPECT_FALSE(f.table->IsPlaying());
    EXPECT_EQ(f.AllChips(), chips);
    if (c.settled) {
      EXPECT_EQ(f.Player("a")->balance, balanceA);
      EXPECT_EQ(f.Player("b")->balance, balanceB);
      EXPECT_EQ(f.backend->matches.size(), 1u);
    } else {
      EXPECT_EQ(f.Player("a")->balance, 100);
      EXPECT_EQ(f.Player("b")->balance, 100);
      EXPECT_TRUE(f.backend->matches.empty());
    }
    for (const char* user : {"a", "b"}) {
      EXPECT_EQ(f.Player(user)->anteBet, 0);
      EXPECT_EQ(f.Player(user)->currentBet, 0);
      EXPECT_FALSE(f.Player(user)->isTurnTime);
    }
    // The next game: nothing of the stopped one (its deal wait above all) acts in it.
    ASSERT_TRUE(f.RunUntilPlaying());
    EXPECT_FALSE(f.table->CardsAreGiven());
    EXPECT_FALSE(f.table->IsGivingCards());
    EXPECT_EQ(f.table->CurrentPlayer(), f.table->CurrentDealer());
    f.Advance(0.5);
    EXPECT_FALSE(f.table->CardsAreGiven());
    EXPECT_FALSE(f.table->IsGivingCards());
    ASSERT_TRUE(f.RunUntilBetting());
    EXPECT_EQ(f.AllChips(), chips);
  }
}

}  // namespace
}  // namespace pokertest
