#include <gtest/gtest.h>

#include "Core/PokerHandValueEvaluator.h"
#include "PokerTestSupport.h"
#include "engine/Time.h"

namespace pokertest {
namespace {

using C = CardsEnum;

// Alice and bob hold equal hands, carol a lower one; alice deals. Bob raises 10 in the dark,
// carol and alice match: every pot goes into the swara bank (60), join cost 30.
class SwaraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    alice = &f.Seat("alice", 0);
    bob = &f.Seat("bob", 1);
    carol = &f.Seat("carol", 2);
    std::deque<std::uint32_t> draws =
        DrawsFor(DeckSizeEnum::Medium36, {C::AceOfHearts, C::KingOfHearts, C::QueenOfHearts, C::AceOfClubs, C::KingOfClubs, C::QueenOfClubs,
                                          C::SixOfDiamonds, C::EightOfSpades, C::NineOfHearts});
    draws.push_back(0);
    script.emplace(std::make_unique<ScriptedRandomSource>(std::move(draws)));
    chips = f.AllChips();
    ASSERT_TRUE(f.RunUntilBetting());
    bob->Local()->RaiseCmd(10);
    f.Pump();
    carol->Local()->MatchCmd();
    f.Pump();
    alice->Local()->MatchCmd();
    f.Pump();
    ASSERT_TRUE(f.table->IsFinishingGame());
  }
  PokerTablePlayer& Server(const PokerClient* client) const { return *f.Player(client->userId); }
  PokerTablePlayerData& Data(const PokerClient* client) const { return *Server(client).data; }
  void FinishEndWait() { ASSERT_TRUE(f.RunUntilIdle()); }

  PokerFixture f;
  PokerClient* alice = nullptr;
  PokerClient* bob = nullptr;
  PokerClient* carol = nullptr;
  std::optional<engine::ScopedRandomSource> script;
  std::int64_t chips = 0;
};

TEST_F(SwaraTest, EqualBestHandsWithEqualStakesMakeASwara) {
  ASSERT_EQ(PokerHandValueEvaluator::EvaluateHandValue(C::AceOfHearts, C::KingOfHearts, C::QueenOfHearts),
            PokerHandValueEvaluator::EvaluateHandValue(C::AceOfClubs, C::KingOfClubs, C::QueenOfClubs));
  EXPECT_EQ(f.table->SwaraBank(), 60);
  EXPECT_EQ(f.table->SwaraJoinCost(), 30);
  EXPECT_EQ(f.table->SwaraIndex(), 2);
  EXPECT_TRUE(f.table->LastWinners().empty());
  EXPECT_EQ(f.backend->commission, 0);
  EXPECT_TRUE(Data(alice).participatesInSwara);
  EXPECT_TRUE(Data(bob).participatesInSwara);
  EXPECT_FALSE(Data(carol).participatesInSwara);
  EXPECT_EQ(f.AllChips(), chips);
  // No winners: the shorter end wait of 4.75 s.
  f.Advance(4.5);
  EXPECT_TRUE(f.table->IsPlaying());
  f.Frame();
  EXPECT_FALSE(f.table->IsPlaying());
  // A pending swara keeps everybody approved and starts on its own countdown of 10 s.
  EXPECT_TRUE(Server(carol).isApproved);
  EXPECT_TRUE(f.RunUntilPlaying());
}

TEST_F(SwaraTest, TheSwaraGameDealsOnlyItsPlayersWithoutAnte) {
  FinishEndWait();
  ASSERT_TRUE(f.RunUntilPlaying());
  ASSERT_EQ(f.table->SessionPlayers().size(), 2u);
  EXPECT_EQ(f.table->SessionPlayers()[0].userId, "alice");
  EXPECT_EQ(f.table->SessionPlayers()[1].userId, "bob");
  EXPECT_EQ(Server(alice).anteBet, 0);
  EXPECT_EQ(f.table->TotalBank(), 60);
  for (const PokerClient* client : {alice, bob, carol}) EXPECT_FALSE(Data(client).participatesInSwara);
  EXPECT_EQ(Data(carol).playedSwaraIndex, 0);
  EXPECT_EQ(Data(alice).playedSwaraIndex, 2);
  // The swara's deal delay is the shortest one.
  const double start = engine::Time::unscaledTime();
  ASSERT_TRUE(f.RunUntil([&] { return f.table->IsGivingCards(); }));
  EXPECT_DOUBLE_EQ(engine::Time::unscaledTime() - start, 0.75);
  // Whoever wins it takes the bank: everybody else falls.
  ASSERT_TRUE(f.RunUntilBetting());
  PokerClient* current = f.table->CurrentPlayer() == &Server(alice) ? alice : bob;
  current->Local()->FallCmd();
  f.Pump();
  PokerClient* winner = current == alice ? bob : alice;
  EXPECT_EQ(Server(winner).balance, 80 + 57);
  EXPECT_EQ(f.backend->commission, 3);
  EXPECT_EQ(f.table->SwaraIndex(), 1);
  EXPECT_EQ(f.table->SwaraBank(), 0);
  EXPECT_EQ(f.AllChips(), chips);
}

// The pending swara's bank belongs to the tied players: a table server that dies while it waits
// leaves each of them his share in his escrow, beside his table money.
TEST_F(SwaraTest, ATableServerThatDiesDuringAPendingSwaraLeavesTheBankToItsOwners) {
  FinishEndWait();
  EXPECT_EQ(f.backend->escrows, (std::map<std::string, std::int64_t>{{"alice", 80 + 30}, {"bob", 80 + 30}, {"carol", 80}}));
  f.backend->Crash();
  engine::Destroy(f.table->gameObject());
  f.Frame();
  f.backend->ReturnEscrows();
  EXPECT_EQ(f.backend->accounts, (std::map<std::string, std::int64_t>{{"alice", 10010}, {"bob", 10010}, {"carol", 9980}}));
}

TEST_F(SwaraTest, JoiningTheSwaraPutsTheJoinCostIntoItsBank) {
  // Not while the game that made it is still running.
  carol->Local()->AcceptSwaraJoinCmd(0);
  f.Pump();
  EXPECT_FALSE(Data(carol).participatesInSwara);
  FinishEndWait();
  PokerClient& dave = f.Seat("dave", 3);
  struct Attempt {
    const char* name;
    PokerClient* who;
    int amount;
  };
  // Carol's window: 100 (the least buy-in) − 80 = 20 up to 30 + 1000 − 80 = 950.
  for (const Attempt& attempt : {Attempt{"below the window", carol, 5}, Attempt{"above it", carol, 951}, Attempt{"negative", carol, -1},
                                 Attempt{"a tied player takes part already", alice, 0}, Attempt{"not dealt into the last game", &dave, 0}}) {
    SCOPED_TRACE(attempt.name);
    const int bank = f.table->SwaraBank();
    attempt.who->Local()->AcceptSwaraJoinCmd(attempt.amount);
    f.Pump();
    EXPECT_EQ(f.table->SwaraBank(), bank);
  }
  EXPECT_FALSE(Data(carol).participatesInSwara);
  carol->Local()->AcceptSwaraJoinCmd(20);
  f.Pump();
  EXPECT_FALSE(Data(carol).participatesInSwara) << "not before her account has paid";
  f.Settle();
  EXPECT_TRUE(Data(carol).participatesInSwara);
  EXPECT_EQ(Server(carol).balance, 80 + 20 - 30);
  EXPECT_EQ(f.table->SwaraBank(), 90);
  EXPECT_EQ(f.backend->accounts["carol"], 10000 - 100 - 20);
  EXPECT_EQ(f.AllChips(), chips + 10000) << "dave's account came in";
  // A second join takes nothing more.
  carol->Local()->AcceptSwaraJoinCmd(0);
  f.Pump();
  EXPECT_EQ(f.table->SwaraBank(), 90);
  ASSERT_TRUE(f.RunUntilPlaying());
  EXPECT_EQ(f.table->SessionPlayers().size(), 3u);
  EXPECT_EQ(f.table->TotalBank(), 90);
}

// Alice asks for a top-up while the game that made the swara ends and lets her window pass:
// the swara she tied for still deals her with the 80 she has, and the least top-up (20) joins
// her table money when her account has paid it, after the game.
TEST_F(SwaraTest, ATiedPlayerAwaitingATopUpIsDealtIntoHerSwara) {
  alice->Local()->RequestReApproveCmd();
  f.Pump();
  ASSERT_FALSE(Server(alice).isApproved);
  FinishEndWait();
  ASSERT_TRUE(f.RunUntilPlaying());
  EXPECT_TRUE(Server(alice).isApproved);
  ASSERT_EQ(f.table->SessionPlayers().size(), 2u);
  EXPECT_EQ(f.table->SessionPlayers()[0].userId, "alice");
  f.Settle();
  EXPECT_EQ(Server(alice).balance, 80);
  EXPECT_EQ(Server(alice).balanceToAdd, 20);
  EXPECT_EQ(f.backend->accounts["alice"], 10000 - 100 - 20);
  EXPECT_EQ(f.AllChips(), chips);

  ASSERT_TRUE(f.RunUntilBetting());
  PokerClient* current = f.table->CurrentPlayer() == &Server(alice) ? alice : bob;
  current->Local()->FallCmd();
  f.Pump();
  ASSERT_TRUE(f.RunUntilIdle());
  EXPECT_EQ(Server(alice).balance, 80 + 20 + (current == bob ? 57 : 0));
  EXPECT_EQ(Server(alice).balanceToAdd, 0);
  EXPECT_EQ(f.AllChips(), chips);
}

TEST_F(SwaraTest, RefusingTheSwaraEndsTheClaim) {
  FinishEndWait();
  carol->Local()->RefuseSwaraJoinCmd();
  f.Pump();
  EXPECT_EQ(Data(carol).playedSwaraIndex, 0);
  carol->Local()->AcceptSwaraJoinCmd(0);
  f.Pump();
  EXPECT_FALSE(Data(carol).participatesInSwara);
  EXPECT_EQ(f.table->SwaraBank(), 60);
}

// A swara nobody is dealt into is over; its bank goes back to the players it belongs to: a
// joiner's cost to him, the rest shared by the tied players, on their table balance while
// they sit, into their accounts once they have left.
TEST_F(SwaraTest, ASwaraNobodyIsDealtIntoGoesBackToItsOwners) {
  FinishEndWait();
  carol->Local()->AcceptSwaraJoinCmd(0);
  f.Pump();
  ASSERT_EQ(f.table->SwaraBank(), 90);
  const std::size_t matches = f.backend->matches.size();
  // Alice and carol go off-game; bob leaves his seat (his money goes back to his account).
  alice->wire->client->Disconnect();
  carol->wire->client->Disconnect();
  bob->Local()->LeaveTableCmd();
  f.Pump();
  EXPECT_EQ(f.backend->accounts["bob"], 10000 - 100 + 80);
  ASSERT_TRUE(f.RunUntil([&] { return f.table->SwaraIndex() == 0; }));
  EXPECT_EQ(f.table->SwaraBank(), 0);
  EXPECT_FALSE(f.table->IsPlaying());
  EXPECT_EQ(f.backend->matches.size(), matches);
  EXPECT_EQ(Server(carol).balance, 50 + 30);
  EXPECT_EQ(Server(alice).balance, 80 + 30);
  EXPECT_EQ(f.backend->accounts["bob"], 10000 - 100 + 80 + 30);
  EXPECT_EQ(f.AllChips(), chips);
}

TEST_F(SwaraTest, ATableThatTerminatesWithASwaraPendingReturnsItsBank) {
  FinishEndWait();
  f.table->TerminateServer();
  f.Advance(2);
  EXPECT_TRUE(f.harness.tables->Tables().empty());
  EXPECT_EQ(f.backend->accounts["alice"], 10000 - 20 + 30);
  EXPECT_EQ(f.backend->accounts["bob"], 10000 - 20 + 30);
  EXPECT_EQ(f.backend->accounts["carol"], 10000 - 20);
  EXPECT_EQ(f.AllChips(), chips);
}

}  // namespace
}  // namespace pokertest
