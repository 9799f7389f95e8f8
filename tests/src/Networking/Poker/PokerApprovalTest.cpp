#include <gtest/gtest.h>

#include "PokerTestSupport.h"

namespace pokertest {
namespace {

// Blind 10, buy-in 100..1000.
TEST(PokerApprovalTest, ABuyInIsZeroOrWithinTheWindowAndNeverMoreThanTheAccount) {
  struct Case {
    const char* name;
    int account;
    int amount;
    bool approved;
    int balance;
  };
  const Case cases[] = {
      {"nothing brought", 10000, 0, true, 0},
      {"the least", 10000, 100, true, 100},
      {"the most", 10000, 1000, true, 1000},
      {"below the least", 10000, 99, false, 0},
      {"above the most", 10000, 1001, false, 0},
      {"more than the account", 500, 600, false, 0},
      {"the whole account", 500, 500, true, 500},
      {"negative", 10000, -5, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PokerFixture f;
    PokerClient& client = f.Connect("u", c.account);
    client.Local()->JoinTableCmd(0);
    f.Pump();
    const std::int64_t chips = f.AllChips();
    client.Local()->ApproveJoinCmd(c.amount);
    f.Pump();
    f.Settle();
    PokerTablePlayer& player = *f.Player("u");
    EXPECT_EQ(player.isApproved, c.approved);
    EXPECT_EQ(player.balance, c.balance);
    EXPECT_EQ(player.totalBalance, c.account - c.balance);
    EXPECT_EQ(f.backend->accounts["u"], c.account - c.balance);
    EXPECT_FALSE(player.isApproving);
    EXPECT_EQ(f.AllChips(), chips);
  }
}

// His account paid elsewhere since he was admitted here: the buy-in is refused, nothing moves
// and he may answer again, within what his account is now known to lack.
TEST(PokerApprovalTest, ABuyInTheAccountNoLongerCoversLeavesHimAwaitingApproval) {
  PokerFixture f;
  PokerClient& client = f.Connect("u", 10000);
  client.Local()->JoinTableCmd(0);
  f.Pump();
  f.backend->accounts["u"] = 300;
  const std::int64_t chips = f.AllChips();
  client.Local()->ApproveJoinCmd(500);
  f.Pump();
  PokerTablePlayer& player = *f.Player("u");
  EXPECT_TRUE(player.isApproving);
  client.Local()->ApproveJoinCmd(100);
  f.Pump();
  f.Settle();
  EXPECT_FALSE(player.isApproved);
  EXPECT_FALSE(player.isApproving);
  EXPECT_TRUE(player.isInTable);
  EXPECT_EQ(player.balance, 0);
  EXPECT_EQ(player.totalBalance, 499);
  EXPECT_EQ(f.backend->accounts["u"], 300);
  EXPECT_EQ(f.AllChips(), chips);

  client.Local()->ApproveJoinCmd(300);
  f.Pump();
  f.Settle();
  EXPECT_TRUE(player.isApproved);
  EXPECT_EQ(player.balance, 300);
  EXPECT_EQ(player.totalBalance, 199);
  EXPECT_EQ(f.backend->accounts["u"], 0);
  EXPECT_EQ(f.AllChips(), chips);
}

TEST(PokerApprovalTest, OnlyASeatedPlayerWhoAwaitsApprovalIsApproved) {
  PokerFixture f;
  PokerClient& watcher = f.Connect("watcher");
  watcher.Local()->ApproveJoinCmd(100);
  f.Pump();
  EXPECT_FALSE(f.Player("watcher")->isApproved);
  EXPECT_EQ(f.backend->accounts["watcher"], 10000);
  PokerClient& seated = f.Seat("seated", 0, 100);
  seated.Local()->ApproveJoinCmd(100);
  f.Pump();
  EXPECT_EQ(f.Player("seated")->balance, 100) << "an approved player buys nothing more";
  // Between games with no swara pending a top-up request changes nothing.
  seated.Local()->RequestReApproveCmd();
  f.Pump();
  EXPECT_TRUE(f.Player("seated")->isApproved);
}

// During a game a top-up request withdraws the approval; the buy-in waits in balanceToAdd
// until the game ends. Not answered, the approval comes back by itself with the least amount
// that keeps him playing, or, when his account has not got it, with nothing.
TEST(PokerApprovalTest, ATopUpDuringAGameWaitsForItsEnd) {
  struct Case {
    const char* name;
    int amount;  // -1: he does not answer
    int toAdd;
    std::int64_t accountLeft;  // what his account holds by then (-1: untouched)
  };
  for (const Case& c : {Case{"his own amount", 300, 300, -1}, Case{"answered for him", -1, 10, -1},
                        Case{"answered for him, his account spent elsewhere", -1, 0, 5}}) {
    SCOPED_TRACE(c.name);
    PokerTableOptions options;
    options.turnTime = 1000;
    PokerFixture f(options);
    PokerClient& a = f.Seat("a", 0);
    f.Seat("b", 1);
    ASSERT_TRUE(f.RunUntilBetting());
    const std::int64_t chips = f.AllChips();
    a.Local()->RequestReApproveCmd();
    f.Pump();
    PokerTablePlayer& player = *f.Player("a");
    ASSERT_FALSE(player.isApproved);
    const std::int64_t elsewhere = c.accountLeft < 0 ? 0 : f.backend->accounts["a"] - c.accountLeft;
    f.backend->accounts["a"] -= elsewhere;
    if (c.amount >= 0) {
      a.Local()->ApproveJoinCmd(c.amount);
      f.Pump();
    } else {
      // A refused request is not repeated: the next one asks for what the account may hold.
      f.Advance(30.25);
      f.Settle();
      f.Frame();
    }
    f.Settle();
    EXPECT_TRUE(player.isApproved);
    EXPECT_EQ(player.balanceToAdd, c.toAdd);
    EXPECT_EQ(player.balance, 90);
    EXPECT_EQ(f.AllChips() + elsewhere, chips);
    f.table->StopGame();
    f.Pump();
    EXPECT_EQ(player.balance, 100 + c.toAdd);
    EXPECT_EQ(player.balanceToAdd, 0);
    EXPECT_EQ(f.AllChips() + elsewhere, chips);
  }
}

TEST(PokerApprovalTest, AUserWhoseAccountCannotPayTheLeastBuyInMayNotTakePart) {
  PokerFixture f;
  f.Connect("poor", 99);
  EXPECT_FALSE(f.Player("poor")->isAllowedToParticipate);
  f.Connect("enough", 100);
  EXPECT_TRUE(f.Player("enough")->isAllowedToParticipate);
}

// Three players of 100; every draw is 0, so "a" deals and the first turn is "b"'s.
class ThreePlayerTable {
 public:
  explicit ThreePlayerTable(const PokerTableOptions& options = {}) : f(options) {
    a = &f.Seat("a", 0);
    b = &f.Seat("b", 1);
    c = &f.Seat("c", 2);
  }
  PokerFixture f;
  engine::ScopedRandomSource script{std::make_unique<ScriptedRandomSource>(std::deque<std::uint32_t>{})};
  PokerClient* a = nullptr;
  PokerClient* b = nullptr;
  PokerClient* c = nullptr;
};

// A player who asked for a top-up during a game and let his window pass is approved again at
// the next start with what he has on the table, and dealt; the least top-up (100 - 90) joins
// his table money when his account has paid it, or goes back to the account when his table
// money has gone back by then.
TEST(PokerApprovalTest, APlayerApprovedAgainAtTheStartIsDealtAndHisTopUpFollows) {
  for (const bool removed : {false, true}) {
    SCOPED_TRACE(removed ? "removed before the answer" : "still seated");
    PokerTableOptions options;
    options.turnTime = 1000;
    ThreePlayerTable t(options);
    PokerFixture& f = t.f;
    ASSERT_TRUE(f.RunUntilBetting());
    const std::int64_t chips = f.AllChips();
    t.a->Local()->RequestReApproveCmd();
    t.b->Local()->RaiseCmd(10);
    f.Pump();
    t.c->Local()->FallCmd();
    f.Pump();
    t.a->Local()->FallCmd();
    f.Pump();
    ASSERT_TRUE(f.RunUntilIdle());
    PokerTablePlayer& a = *f.Player("a");
    ASSERT_FALSE(a.isApproved);
    ASSERT_EQ(a.balance, 90);

    ASSERT_TRUE(f.RunUntilPlaying());
    EXPECT_TRUE(a.isApproved);
    EXPECT_TRUE(a.isPlaying);
    EXPECT_EQ(f.table->SessionPlayers().size(), 3u);
    EXPECT_EQ(a.pendingBuyIn, 10);
    if (removed) {
      f.table->RemoveAndDisconnectUserServer("a", DisconnectReason::ManualDisconnect);
      f.Pump();
    }
    f.Settle();
    EXPECT_EQ(f.AllChips(), chips);
    if (removed) {
      EXPECT_EQ(f.backend->accounts["a"], 10000 - 100 + 80);
    } else {
      EXPECT_EQ(a.balanceToAdd, 10);
      EXPECT_EQ(f.backend->accounts["a"], 10000 - 100 - 10);
    }
    f.table->StopGame();
    f.Pump();
    if (removed) {
      EXPECT_EQ(f.backend->accounts["a"], 10000 - 10);
    } else {
      EXPECT_EQ(a.balance, 100);
      EXPECT_EQ(a.balanceToAdd, 0);
    }
    EXPECT_EQ(f.AllChips(), chips);
  }
}

// A player removed during a game: he is folded at once, his table money goes back to his
// account, and chips that reach him afterwards (his bet back on a stop, a remainder) follow
// it by his user id, after his object is gone too.
TEST(PokerRemovalTest, ChipsOfARemovedPlayerGoBackToHisAccount) {
  ThreePlayerTable t;
  PokerFixture& f = t.f;
  ASSERT_TRUE(f.RunUntilBetting());
  const std::int64_t chips = f.AllChips();
  ASSERT_EQ(f.table->CurrentPlayer(), f.Player("b"));
  t.b->Local()->RaiseCmd(30);
  f.Pump();
  f.table->RemoveAndDisconnectUserServer("b", DisconnectReason::ManualDisconnect);
  f.Pump();
  EXPECT_EQ(f.backend->accounts["b"], 10000 - 100 + 60);
  EXPECT_EQ(f.table->CurrentPlayersCount(), 2);
  EXPECT_EQ(f.AllChips(), chips);
  f.table->StopGame();
  f.Pump();
  EXPECT_EQ(f.backend->accounts["b"], 10000);
  EXPECT_EQ(f.AllChips(), chips);
}

// A dealt player who asked for a top-up loses his seat with his connection, and his object
// goes when he does not come back in time, while the game still runs: his stake stays in the
// game (the winner takes it), or, on a stop, goes back to his account by his user id.
TEST(PokerRemovalTest, TheStakeOfAPlayerWhoseObjectIsGoneStaysInTheGame) {
  for (const bool stop : {false, true}) {
    SCOPED_TRACE(stop ? "stopped" : "played out");
    PokerTableOptions options;
    options.turnTime = 1000;
    options.maxInactiveTime = 5;
    ThreePlayerTable t(options);
    PokerFixture& f = t.f;
    ASSERT_TRUE(f.RunUntilBetting());
    const std::int64_t chips = f.AllChips();
    t.b->Local()->RaiseCmd(30);
    f.Pump();
    t.b->Local()->RequestReApproveCmd();
    f.Pump();
    t.b->wire->client->Disconnect();
    f.Pump();
    EXPECT_FALSE(f.Player("b")->isInTable);
    EXPECT_EQ(f.backend->accounts["b"], 10000 - 100 + 60);
    f.Advance(5.25);
    ASSERT_EQ(f.Player("b"), nullptr);
    const PokerTableController::SessionPlayer& gone = f.table->SessionPlayers()[1];
    ASSERT_TRUE(gone.departed);
    EXPECT_EQ(gone.anteBet + gone.currentBet, 40);
    EXPECT_EQ(f.AllChips(), chips);
    if (stop) {
      f.table->StopGame();
      f.Pump();
      EXPECT_EQ(f.backend->accounts["b"], 10000);
    } else {
      t.c->Local()->MatchCmd();
      f.Pump();
      t.a->Local()->FallCmd();
      f.Pump();
      ASSERT_TRUE(f.table->IsFinishingGame());
      // c takes the antes and both bets of 30, less 5 % per pot.
      EXPECT_EQ(f.Player("c")->balance, 60 + 29 + 57);
      EXPECT_EQ(f.backend->accounts["b"], 10000 - 100 + 60);
    }
    EXPECT_EQ(f.AllChips(), chips);
  }
}

TEST(PokerRemovalTest, TheRemainderOfAPlayerWhoLeftGoesToHisAccount) {
  ThreePlayerTable t;
  PokerFixture& f = t.f;
  ASSERT_TRUE(f.RunUntilBetting());
  const std::int64_t chips = f.AllChips();
  t.b->Local()->RaiseCmd(40);
  f.Pump();
  t.b->Local()->LeaveTableCmd();
  f.Pump();
  EXPECT_TRUE(f.Player("b")->hasLeftSession);
  EXPECT_EQ(f.backend->accounts["b"], 10000 - 100 + 50);
  t.c->Local()->FallCmd();
  f.Pump();
  ASSERT_TRUE(f.table->IsFinishingGame());
  // Nobody matched his 40: it comes back, to his account.
  EXPECT_EQ(f.backend->accounts["b"], 10000 - 100 + 50 + 40);
  EXPECT_EQ(f.Player("b")->balance, 0);
  EXPECT_EQ(f.AllChips(), chips);
}

TEST(PokerRemovalTest, TheDealerRemovedBeforeTheDealPassesTheTurnAndTheDeal) {
  ThreePlayerTable t;
  PokerFixture& f = t.f;
  ASSERT_TRUE(f.RunUntilPlaying());
  ASSERT_EQ(f.table->CurrentDealer(), f.Player("a"));
  f.table->RemoveAndDisconnectUserServer("a", DisconnectReason::ManualDisconnect);
  f.Pump();
  EXPECT_EQ(f.table->CurrentPlayer(), f.Player("b"));
  EXPECT_TRUE(f.Player("b")->isTurnTime);
  ASSERT_TRUE(f.RunUntilBetting());
  const std::vector<HistoryLine> history = HistoryOf(f.table->MatchHistoryEntries());
  const std::vector<HistoryLine> tail(history.end() - 2, history.end());
  EXPECT_EQ(tail, (std::vector<HistoryLine>{{0, MatchActionEnum::PokerFall, 0}, {1, MatchActionEnum::PokerCardsAreGiven, 0}}));
  EXPECT_EQ(f.table->CurrentPlayerIndex(), 2);
}

TEST(PokerRemovalTest, TwoPlayersAndTheDealerRemovedBeforeTheDeal) {
  PokerFixture f;
  engine::ScopedRandomSource script{std::make_unique<ScriptedRandomSource>(std::deque<std::uint32_t>{})};
  f.Seat("a", 0);
  f.Seat("b", 1);
  ASSERT_TRUE(f.RunUntilPlaying());
  const std::int64_t chips = f.AllChips();
  f.table->RemoveAndDisconnectUserServer("a", DisconnectReason::ManualDisconnect);
  f.Pump();
  ASSERT_TRUE(f.table->IsFinishingGame());
  EXPECT_EQ(f.Player("b")->balance, 90 + 19);
  EXPECT_EQ(f.AllChips(), chips);
}

}  // namespace
}  // namespace pokertest
