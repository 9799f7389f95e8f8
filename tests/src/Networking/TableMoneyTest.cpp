/*
 * Checks that chips are neither made nor lost as they pass between accounts, buy-ins in flight,
 * table money and the pot. A debit leaves the account at once, but its answer reaches the table in
 * a later frame, and much of the testing happens in that gap: the player leaves, the table ends,
 * or another table asks for the same money. The fixture starts in a running game and compares
 * totals before and after each step; tests that need other stakes or several runs build their own
 * harness. Settle lets outstanding answers arrive, whereas Pump just delivers messages.
 */
#include <gtest/gtest.h>

#include <limits>

#include "engine/Log.h"
#include "support/TableTestHarness.h"

namespace tabletest {
namespace {

// Every chip is either in an account, in flight to a table, on a player's table money, or in the
// game's pot.
class TableMoneyTest : public ::testing::Test {
 protected:
  // Leaves a game running with 900 in each account, 90 on each player and 30 in the pot: a buy-in
  // of 100 and an ante of 10 apiece. The numbers in the tests below build on this state.
  void SetUp() override {
    for (const char* user : {"alice", "bob", "carol"}) harness.backend->accounts[user] = 1000;
    alice = &harness.SeatApproved(table, TableTestHarness::User("alice"), 0);
    bob = &harness.SeatApproved(table, TableTestHarness::User("bob"), 1);
    harness.SeatApproved(table, TableTestHarness::User("carol"), 2);
    ASSERT_TRUE(harness.RunUntilPlaying(table));
    ASSERT_EQ(table.Pot(), 30);
  }
  // A pending buy-in is left out here because AllChips adds the debits in flight; counting both
  // would count it twice. A user without a player at the table has just his account. The balance
  // is widened before the addition, since one near the int limit would overflow.
  std::int64_t ChipsOf(const std::string& user) const {
    std::int64_t chips = harness.backend->accounts.at(user);
    if (const TablePlayer* player = table.FindPlayer(user)) chips += std::int64_t{player->balance} + player->balanceToAdd;
    return chips;
  }
  // At the start this gives 30 + 0 + 3 * (900 + 90) = 3000. Moves between places must keep the
  // sum; GiveChips raises it, as it adds chips that come from no other place.
  std::int64_t AllChips() const {
    std::int64_t chips = table.Pot() + *harness.backend->debitsInFlight;
    for (const char* user : {"alice", "bob", "carol"}) chips += ChipsOf(user);
    return chips;
  }
  // Adds up the amounts of all recorded returns, so a refund paid in two parts counts as one sum.
  // The space that ends the prefix keeps a longer name with the same beginning from matching.
  std::int64_t Returned(const std::string& user) const {
    std::int64_t total = 0;
    const std::string prefix = "Return " + user + " ";
    for (const std::string& call : harness.backend->calls) {
      if (call.starts_with(prefix)) total += std::stoll(call.substr(prefix.size()));
    }
    return total;
  }

  TableTestHarness harness;
  TestTableController& table = harness.OpenTable();
  WireClient* alice = nullptr;
  WireClient* bob = nullptr;
};

// The buy-ins differ, 300 and 100, so that money returned to the wrong player would show in the
// accounts. Each case gets a harness of its own because some of them end the whole server.
TEST(TableMoneyTerminationTest, EveryTerminationPathReturnsEachPlayersMoneyExactlyOnce) {
  struct Case {
    const char* name;
    void (*terminate)(TableTestHarness&, TestTableController&);
  };
  const Case cases[] = {
      {"termination", [](TableTestHarness&, TestTableController& t) { t.TerminateServer(); }},
      {"forced, one table", [](TableTestHarness& h, TestTableController& t) { h.tables->ForceTerminateTable(t.TableID()); }},
      {"forced, server", [](TableTestHarness& h, TestTableController&) { h.tables->ForceTerminate(); }},
      {"quit", [](TableTestHarness& h, TestTableController&) {
         h.tables->OnApplicationQuitCallback();
         // Soft termination after the quit callback is a second path to the same money; it must
         // find nothing left to return.
         h.tables->StartSoftTermination();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TableTestHarness h;
    for (const char* user : {"alice", "bob"}) h.backend->accounts[user] = 1000;
    TestTableController& t = h.OpenTable();
    h.SeatApproved(t, TableTestHarness::User("alice"), 0, 300);
    h.SeatApproved(t, TableTestHarness::User("bob"), 1, 100);
    ASSERT_TRUE(h.RunUntilPlaying(t));
    c.terminate(h, t);
    h.Advance(2);
    EXPECT_TRUE(h.tables->Tables().empty());
    EXPECT_EQ(h.backend->accounts["alice"], 1000);
    EXPECT_EQ(h.backend->accounts["bob"], 1000);
    // One return of each whole table balance, none after it, and nothing left in the escrows.
    EXPECT_EQ(h.backend->Count("Return alice"), 1u);
    EXPECT_EQ(h.backend->Count("Return bob"), 1u);
    EXPECT_EQ(h.backend->escrows, (std::map<std::string, std::int64_t>{{"alice", 0}, {"bob", 0}}));
  }
}

TEST_F(TableMoneyTest, ChipsThatReachAPlayerAfterHisMoneyWentBackGoBackToo) {
  // Taken before alice leaves, with the game running, so it covers her ante in the pot.
  const std::int64_t before = AllChips();
  alice->LocalPlayer()->LeaveTableCmd();
  harness.Pump();
  TestTablePlayer& left = *harness.Player(table, "alice");
  EXPECT_TRUE(left.tableMoneyReturned);
  // Her 90 went back at once; the ante of 10 stays in the pot although she has left.
  EXPECT_EQ(harness.backend->accounts["alice"], 1000 - 10);

  // The pot and a remainder land on him after his return.
  table.FinishGame("alice");
  // These 5 chips come from nowhere, hence the total of before + 5 from here on.
  table.GiveChips(left, 5);
  EXPECT_EQ(AllChips(), before + 5);
  // The late chips stay on the player until the next frame, which sends them to the account: 990 +
  // 30 + 5 = 1025.
  harness.Frame();
  EXPECT_EQ(left.balance.value(), 0);
  EXPECT_EQ(harness.backend->accounts["alice"], 1000 - 10 + 30 + 5);
  EXPECT_EQ(AllChips(), before + 5);

  // A new seat starts a new stake from zero.
  left.sessionJoinCounter = 0;
  // Given while she is away and not yet swept up when she sits down again. They must go to the
  // account, not into the new stake, so the balance starts at 0 and the account reaches 1032.
  table.GiveChips(left, 7);
  alice->LocalPlayer()->JoinTableCmd(0);
  harness.Pump();
  EXPECT_TRUE(left.isInTable);
  EXPECT_FALSE(left.tableMoneyReturned);
  EXPECT_EQ(left.balance.value(), 0);
  EXPECT_EQ(harness.backend->accounts["alice"], 1000 - 10 + 30 + 5 + 7);
}

TEST_F(TableMoneyTest, APlayerRemovedDuringAGameIsRefundedByUserIdAfterHisObjectIsGone) {
  const std::int64_t before = AllChips();
  // The player object outlives the removal for as long as the game runs; the ref shows when it is
  // destroyed.
  engine::Ref<TablePlayer> parked(table.FindPlayer("bob"));
  table.RemoveAndDisconnectUserServer("bob", DisconnectReason::ManualDisconnect);
  EXPECT_TRUE(parked);
  EXPECT_EQ(harness.backend->accounts["bob"], 1000 - 10);
  EXPECT_EQ(AllChips(), before);

  // Stopping the game refunds the ante of 10. Bob's object is gone by the end of the call, so his
  // refund goes to his account, while alice, still seated, gets hers back on the table.
  table.StopGame();
  EXPECT_FALSE(parked);
  EXPECT_EQ(harness.backend->accounts["bob"], 1000);
  // Two returns, 90 on removal and 10 for the ante.
  EXPECT_EQ(Returned("bob"), 100);
  EXPECT_EQ(AllChips(), before);
  EXPECT_EQ(table.FindPlayer("alice")->balance.value(), 100);
}

TEST_F(TableMoneyTest, BuyInsAndAlignmentsMoveChipsOnlyWithinBounds) {
  TestTablePlayer& player = *harness.Player(table, "alice");
  const std::int64_t before = AllChips();
  ASSERT_EQ(player.totalBalance.value(), 900);
  // Zero, a negative amount, and one chip more than the 900 his account total shows.
  for (int amount : {0, -5, 901}) {
    SCOPED_TRACE(amount);
    EXPECT_FALSE(table.TakeUserBalance(player, amount, nullptr));
  }
  // Leaves room for exactly 100 more chips, so 101 must be refused although the account could pay
  // it. The real balance of 90 is put back before the totals are compared again.
  player.balance = std::numeric_limits<int>::max() - 100;
  EXPECT_FALSE(table.TakeUserBalance(player, 101, nullptr));
  player.balance = 90;
  // The one take is the buy-in from seating; the refused amounts never reached the backend.
  EXPECT_EQ(harness.backend->Count("Take alice"), 1u);

  std::vector<bool> answers;
  ASSERT_TRUE(table.TakeUserBalance(player, 400, [&answers](bool taken) { answers.push_back(taken); }));
  // In flight: neither in his account total nor on his table money, and the only one.
  EXPECT_EQ(player.pendingBuyIn, 400);
  EXPECT_EQ(player.balanceToAdd.value(), 0);
  EXPECT_EQ(player.totalBalance.value(), 900);
  // One buy-in at a time: even a single chip is refused while the 400 are unanswered.
  EXPECT_FALSE(table.TakeUserBalance(player, 1, nullptr));
  EXPECT_EQ(AllChips(), before);
  harness.Pump();
  EXPECT_TRUE(answers.empty()) << "the answer comes in a later frame";
  harness.Settle();
  EXPECT_EQ(answers, std::vector<bool>{true});
  EXPECT_EQ(player.pendingBuyIn, 0);
  EXPECT_EQ(player.balanceToAdd.value(), 400);
  EXPECT_EQ(player.totalBalance.value(), 500);
  // Aligning to 50 takes 40 of the 90 in play back to the account, 500 + 40 = 540, and does not
  // touch the 400 waiting to be added.
  table.AlignUserBalance(player, 50);
  EXPECT_EQ(player.balance.value(), 50);
  EXPECT_EQ(player.totalBalance.value(), 540);
  // Zero and negative returns must move nothing; a negative one that went through would take chips
  // out of the account.
  table.ReturnToAccount(player, 0);
  table.ReturnToAccount("alice", -3);
  EXPECT_EQ(AllChips(), before);

  table.StopGame();
  table.RemoveAndDisconnectUserServer("alice", DisconnectReason::ManualDisconnect);
  // The account's 540, the 50 in play, the 400 pending and the refunded ante of 10 make 1000.
  EXPECT_EQ(harness.backend->accounts["alice"], 1000);
}

// Near the int limit: a buy-in answered when his table money can no longer take it goes back to
// his account, and all his table money, a win on it included, goes back whole when he leaves.
TEST_F(TableMoneyTest, TableMoneyNearTheIntLimitMakesAndLosesNoChip) {
  TestTablePlayer& player = *harness.Player(table, "alice");
  std::vector<bool> answers;
  ASSERT_TRUE(table.TakeUserBalance(player, 400, [&answers](bool taken) { answers.push_back(taken); }));
  // Brings the balance to 100 below the int limit, so the 400 accepted a moment ago no longer fit
  // when their answer arrives.
  const std::int64_t given = std::numeric_limits<int>::max() - 100 - player.balance;
  ASSERT_TRUE(table.GiveChips(player, static_cast<int>(given)));
  const std::int64_t before = AllChips();
  harness.Settle();
  // The debit itself succeeded, but the caller is told false because the chips did not stay at the
  // table.
  EXPECT_EQ(answers, std::vector<bool>{false});
  EXPECT_EQ(player.pendingBuyIn, 0);
  EXPECT_EQ(player.balanceToAdd.value(), 0);
  EXPECT_EQ(harness.backend->accounts["alice"], 900);
  EXPECT_EQ(AllChips(), before);

  table.FinishGame("alice");
  table.RemoveAndDisconnectUserServer("alice", DisconnectReason::ManualDisconnect);
  harness.Settle();
  // 900 in the account, 90 + given on the table and the pot of 30. The sum lies above the int
  // limit, so the account has to be held in a wider type.
  EXPECT_EQ(harness.backend->accounts["alice"], 1000 + 20 + given);
  EXPECT_EQ(AllChips(), before);
}

// Both tables admitted her with the same snapshot of her account; the account pays once.
TEST(TableBuyInTest, AnAccountThatCoversOneBuyInPaysAtOnlyOneOfTwoTables) {
  TableTestHarness h;
  h.backend->accounts["dana"] = 150;
  std::vector<TestTableController*> tables{&h.OpenTable(), &h.OpenTable()};
  std::vector<TablePlayer*> players;
  for (TestTableController* t : tables) {
    // The 150 passed in is the snapshot each table admits her with; neither table learns of the
    // other's debit through it.
    h.Connect(TableTestHarness::User("dana", 150), t->TableID()).LocalPlayer()->JoinTableCmd(0);
    h.Pump();
    players.push_back(t->FindPlayer("dana"));
    ASSERT_NE(players.back(), nullptr);
  }
  // Both approvals return true, which means the request was accepted; who pays is decided when the
  // answers arrive.
  for (std::size_t i = 0; i < tables.size(); ++i) EXPECT_TRUE(tables[i]->ApproveJoin(*players[i], 100));
  for (int frame = 0; frame < 3; ++frame) {
    // Steps of zero length let the answers arrive without using up approval time, and the account
    // is checked after each one so that a passing overdraft would show too.
    h.driver.Step(0);
    h.Pump();
    EXPECT_GE(h.backend->accounts["dana"], 0);
  }
  EXPECT_EQ(h.backend->accounts["dana"], 50);
  EXPECT_EQ(*h.backend->debitsInFlight, 0);
  const TablePlayer& paid = *players[0];
  const TablePlayer& refused = *players[1];
  EXPECT_EQ(paid.balance.value(), 100);
  EXPECT_TRUE(paid.isApproved);
  EXPECT_EQ(paid.totalBalance.value(), 50);
  // The refusal leaves his table as it was: no chips, no approval, no return; he still awaits
  // approval, his snapshot knows his account holds less than he asked for.
  EXPECT_EQ(h.backend->Count("Refused dana 100"), 1u);
  EXPECT_EQ(h.backend->Count("Return dana"), 0u);
  EXPECT_EQ(refused.balance.value() + refused.balanceToAdd.value() + refused.pendingBuyIn, 0);
  EXPECT_TRUE(refused.isInTable);
  EXPECT_FALSE(refused.isApproved);
  // The account refused 100, so the snapshot drops from 150 to 99, the most it can still hold as
  // far as this table knows.
  EXPECT_EQ(refused.totalBalance.value(), 99);
  // His approval time runs on as if he had not answered.
  h.Advance(30.25);
  EXPECT_FALSE(refused.isInTable);
  EXPECT_TRUE(paid.isInTable);
}

// A debit whose answer finds the chips' owner no longer holding a stake at the table goes back
// to his account, whatever took the stake away.
TEST(TableBuyInTest, ADebitThatFindsNoStakeAtTheTableGoesBackToTheAccount) {
  struct Case {
    const char* name;
    void (*meanwhile)(TableTestHarness&, TestTableController&, WireClient&);
    // Tells whether the caller still gets an answer: false from a table that was there to handle
    // it, none at all once the object has been destroyed.
    bool tableLives;
  };
  const Case cases[] = {
      {"removed", [](TableTestHarness&, TestTableController& t, WireClient&) {
         t.RemoveAndDisconnectUserServer("erin", DisconnectReason::ManualDisconnect);
       }, true},
      {"left his seat", [](TableTestHarness& h, TestTableController&, WireClient& w) {
         w.LocalPlayer()->LeaveTableCmd();
         h.Pump();
       }, true},
      {"left and sat down again", [](TableTestHarness& h, TestTableController&, WireClient& w) {
         w.LocalPlayer()->LeaveTableCmd();
         h.Pump();
         // The new seat is a new stake. A debit asked for under the old one must not land on it,
         // even though the same user is at the same table.
         w.LocalPlayer()->JoinTableCmd(1);
         h.Pump();
       }, true},
      {"table terminating", [](TableTestHarness&, TestTableController& t, WireClient&) { t.TerminateServer(); }, true},
      {"table object destroyed", [](TableTestHarness&, TestTableController& t, WireClient&) { engine::Destroy(t.gameObject()); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TableTestHarness h;
    h.backend->accounts["erin"] = 1000;
    TestTableController& t = h.OpenTable();
    // Some cases destroy the table, so it is looked up through the ref after them, not through the
    // plain reference.
    engine::Ref<TestTableController> table(t);
    WireClient& erin = h.Connect(TableTestHarness::User("erin"), t.TableID());
    erin.LocalPlayer()->JoinTableCmd(0);
    h.Pump();
    std::vector<bool> answers;
    ASSERT_TRUE(t.TakeUserBalance(*t.FindPlayer("erin"), 100, [&answers](bool taken) { answers.push_back(taken); }));
    // The account pays at the moment of asking, so the chips are truly in flight when the case
    // runs.
    EXPECT_EQ(h.backend->accounts["erin"], 900);
    c.meanwhile(h, t, erin);
    h.Settle();
    h.Advance(1);
    EXPECT_EQ(h.backend->accounts["erin"], 1000);
    EXPECT_EQ(*h.backend->debitsInFlight, 0);
    EXPECT_EQ(answers, c.tableLives ? std::vector<bool>{false} : std::vector<bool>{});
    if (table) {
      if (const TablePlayer* player = table->FindPlayer("erin")) {
        EXPECT_EQ(player->balance.value() + player->balanceToAdd.value() + player->pendingBuyIn, 0);
        EXPECT_FALSE(player->isApproved);
      }
    }
  }
}

TEST_F(TableMoneyTest, TheMatchHistoryIsOneCompleteRecord) {
  const auto start = engine::Time::UtcNow();
  // The game began in the fixture, and the clock is put exactly three minutes after the time read
  // here, which becomes the match's length.
  harness.runtime.clock().SetWallClock([start] { return start + std::chrono::minutes(3); });
  table.AddHistoryEntry(TableController::HISTORY_UNSPECIFIED_PLAYER_ID, MatchActionEnum::PokerCardsAreGiven, 0);
  table.AddHistoryEntry(300, MatchActionEnum::PokerFall, 0);
  table.FinishGame("carol");
  ASSERT_EQ(harness.backend->matches.size(), 1u);
  const MatchHistory& match = harness.backend->matches.front();
  EXPECT_EQ(match.tableId, table.TableID().ToString());
  EXPECT_TRUE(net::Guid::Parse(match.id).has_value());
  EXPECT_EQ(match.gameMode, TableGameMode::Poker36);
  EXPECT_EQ(match.players, (std::vector<std::string>{"alice", "bob", "carol"}));
  EXPECT_EQ(match.endTime - match.startTime, std::chrono::minutes(3));
  // Three opening balances, one per player, come before the two entries added above. The first
  // shows 100, the table money before the ante.
  ASSERT_EQ(match.history.size(), 5u);
  EXPECT_EQ(match.history[0].action, MatchActionEnum::BalanceValue);
  EXPECT_EQ(match.history[0].value, 100);
  EXPECT_EQ(match.history[3].userIndex, 254);
  // The index 300 is stored as 255 and not wrapped round to 44, which would look like an ordinary
  // player's index.
  EXPECT_EQ(match.history[4].userIndex, 255);
}

}  // namespace
}  // namespace tabletest
