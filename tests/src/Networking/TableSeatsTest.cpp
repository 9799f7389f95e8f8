/*
 * Drives the seat life of table players: asking for a seat, waiting for approval, leaving, losing
 * the connection and being removed. Commands start on a WireClient's local player and reach the
 * table when the harness pumps; the assertions then read the server's player object, and sometimes
 * the replica another client holds. Seat names in TableUsers(), the flags on the player and the
 * table's recorded calls are checked side by side, because they change at different moments while
 * a game is running. Limits are tested at their exact edge and again one frame later by advancing
 * the harness.
 */
#include <gtest/gtest.h>

#include "engine/Log.h"
#include "support/TableTestHarness.h"

namespace tabletest {
namespace {

// The table is opened by a member initializer, so it exists before SetUp() fills the accounts, and
// harness has to stay declared above it.
class TableSeatsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* user : {"alice", "bob", "carol"}) harness.backend->accounts[user] = 1000;
  }
  // Sends the seat command from the user's own client.
  void RequestSeat(WireClient& wire, std::int16_t seat) {
    wire.LocalPlayer()->JoinTableCmd(seat);
    harness.Pump();
  }
  void Leave(WireClient& wire) {
    wire.LocalPlayer()->LeaveTableCmd();
    harness.Pump();
  }
  // Takes seats 1 and 3, which leaves 0 and 2 free for the player under test. It returns void
  // because ASSERT_TRUE leaves the enclosing function with a plain return.
  void StartGameWithBobAndCarol() {
    bob = &harness.SeatApproved(table, TableTestHarness::User("bob"), 1);
    carol = &harness.SeatApproved(table, TableTestHarness::User("carol"), 3);
    ASSERT_TRUE(harness.RunUntilPlaying(table));
  }

  TableTestHarness harness;
  TestTableController& table = harness.OpenTable();
  engine::LogCapture log;
  // Both stay null until StartGameWithBobAndCarol() has run, so only tests that call it may use
  // them.
  WireClient* bob = nullptr;
  WireClient* carol = nullptr;
};

TEST_F(TableSeatsTest, ASeatRequestSeatsThePlayerInReserveAndShowsHimToTheTable) {
  WireClient& alice = harness.Connect(TableTestHarness::User("alice"), table.TableID());
  WireClient& watcher = harness.Connect(TableTestHarness::User("bob"), table.TableID());
  harness.Frame();
  RequestSeat(alice, 2);

  TestTablePlayer& player = *harness.Player(table, "alice");
  // The index in the list is the seat number: seat 2 of four is the third entry, and a free seat
  // is an empty string.
  EXPECT_EQ(table.TableUsers(), (std::vector<std::string>{"", "", "alice", ""}));
  EXPECT_EQ(table.TablePlayersCount(), 1);
  EXPECT_TRUE(player.isInTable);
  EXPECT_TRUE(player.isInReserve);
  EXPECT_FALSE(player.isApproved);
  EXPECT_EQ(player.tablePosition.value(), 2);
  // Holds the server time at which the wait began, not a length of time; the approval limit is
  // measured from it.
  EXPECT_DOUBLE_EQ(player.timeSinceApproveWait.value(), harness.server().time());
  EXPECT_EQ(player.sessionJoinCounter, 1);
  TestTablePlayer* seen = watcher.Replica<TestTablePlayer>(player);
  ASSERT_NE(seen, nullptr);
  EXPECT_EQ(seen->tablePosition.value(), 2);
  // The spawn fires the position hook once, from the default -1.
  EXPECT_EQ(seen->hookCalls.front(), "TablePosition(-1,2)");
}

TEST_F(TableSeatsTest, RequestsThatBreakARuleChangeNothing) {
  WireClient& alice = harness.Connect(TableTestHarness::User("alice"), table.TableID());
  WireClient& bobClient = harness.Connect(TableTestHarness::User("bob"), table.TableID());
  RequestSeat(bobClient, 1);
  TestTablePlayer& player = *harness.Player(table, "alice");
  // The four seats are 0 to 3, so -1 and 4 are the nearest numbers outside, 300 is far outside,
  // and 1 is valid but already Bob's. A refusal of this kind costs nothing: neither the counter
  // nor the right to join changes.
  for (std::int16_t seat : {std::int16_t{-1}, std::int16_t{4}, std::int16_t{300}, std::int16_t{1}}) {
    SCOPED_TRACE(seat);
    RequestSeat(alice, seat);
    EXPECT_FALSE(player.isInTable);
    EXPECT_EQ(player.sessionJoinCounter, 0);
    EXPECT_TRUE(player.canJoinTableInThisSession);
    EXPECT_EQ(table.TableUsers(), (std::vector<std::string>{"", "bob", "", ""}));
  }
  // A seated player asking for another seat.
  RequestSeat(bobClient, 2);
  // Bob keeps seat 1 and is still counted once; moving to another seat means leaving first.
  EXPECT_EQ(harness.Player(table, "bob")->tablePosition.value(), 1);
  EXPECT_EQ(table.TablePlayersCount(), 1);
}

TEST_F(TableSeatsTest, AFailedFundsTestRevokesTheRightToSitAndANotAllowedUserIsIgnored) {
  WireClient& alice = harness.Connect(TableTestHarness::User("alice"), table.TableID());
  TestTablePlayer& player = *harness.Player(table, "alice");
  // Set on the server's player object while the account still holds 1000, so the refusal shows
  // that the request is judged by this field.
  player.totalBalance = 50;
  RequestSeat(alice, 0);
  EXPECT_FALSE(player.isInTable);
  // Unlike a bad seat number, a lack of funds also clears both permission flags, though it still
  // does not count as a taking.
  EXPECT_FALSE(player.canJoinTableInThisSession);
  EXPECT_FALSE(player.isAllowedToParticipate);
  EXPECT_EQ(player.sessionJoinCounter, 0);

  WireClient& poor = harness.Connect(TableTestHarness::User("poor", 99), table.TableID());
  // A balance of 99 already rules him out on connecting, before he asks for a seat.
  EXPECT_FALSE(harness.Player(table, "poor")->isAllowedToParticipate);
  RequestSeat(poor, 0);
  EXPECT_EQ(table.TableUsers()[0], "");
}

TEST_F(TableSeatsTest, TheFourthSeatTakingIsRefusedForTheObjectsWholeLife) {
  WireClient& alice = harness.Connect(TableTestHarness::User("alice"), table.TableID());
  TestTablePlayer& player = *harness.Player(table, "alice");
  // Three takings are within the limit. Leaving gives the seat back but not the count, which
  // stands at 3 after the loop.
  for (int taking = 0; taking < 3; ++taking) {
    RequestSeat(alice, 0);
    ASSERT_TRUE(player.isInTable) << taking;
    Leave(alice);
    ASSERT_FALSE(player.isInTable);
  }
  RequestSeat(alice, 0);
  EXPECT_FALSE(player.isInTable);
  EXPECT_FALSE(player.canJoinTableInThisSession);
  // The refused request was counted as well, which is how the counter gets to 4.
  EXPECT_EQ(player.sessionJoinCounter, 4);

  // A game's end lifts the block, not the count.
  StartGameWithBobAndCarol();
  table.FinishGame("bob");
  EXPECT_TRUE(player.canJoinTableInThisSession);
  // The flag is open again, but the counter is already past 3, so this request is refused and
  // closes the flag once more.
  RequestSeat(alice, 0);
  EXPECT_FALSE(player.isInTable);
  EXPECT_FALSE(player.canJoinTableInThisSession);

  // A user who comes back after removal has a new object and a new count.
  table.RemoveAndDisconnectUserServer("alice", DisconnectReason::ManualDisconnect);
  harness.Pump();
  WireClient& again = harness.Connect(TableTestHarness::User("alice"), table.TableID());
  RequestSeat(again, 0);
  EXPECT_TRUE(harness.Player(table, "alice")->isInTable);
}

// A seat taken away because the connection dropped before the buy-in was approved was not given
// up: a player whose connection keeps failing takes it again each time he is back.
TEST_F(TableSeatsTest, ASeatLostWithTheConnectionDoesNotUseUpTheSeatLimit) {
  const TestTablePlayer* object = nullptr;
  // Four rounds, one more than the limit of three: if a dropped seat were counted, the last
  // request would be refused.
  for (int drop = 0; drop < 4; ++drop) {
    WireClient& alice = harness.Connect(TableTestHarness::User("alice"), table.TableID());
    RequestSeat(alice, 0);
    TestTablePlayer& player = *harness.Player(table, "alice");
    // The first round's address is kept so that later rounds can prove it is the same object. A
    // fresh object would start with a zero counter and make the test pass for the wrong reason.
    if (object == nullptr) object = &player;
    ASSERT_EQ(&player, object) << "his player object waits for his return";
    ASSERT_TRUE(player.isInTable) << "back for the " << drop << ". time";
    alice.client->Disconnect();
    harness.Frame();
    ASSERT_FALSE(player.isInTable) << drop;
    // The taking that was counted when he sat down has been taken back, so the next round starts
    // from 0 again.
    EXPECT_EQ(player.sessionJoinCounter, 0) << drop;
  }
}

TEST_F(TableSeatsTest, ApprovalBetweenGamesLeavesReserveAndDuringAGameWaitsForItsEnd) {
  StartGameWithBobAndCarol();
  EXPECT_FALSE(harness.Player(table, "bob")->isInReserve);
  WireClient& alice = harness.Connect(TableTestHarness::User("alice"), table.TableID());
  RequestSeat(alice, 0);
  TestTablePlayer& player = *harness.Player(table, "alice");
  // The buy-in of 100 is accepted during the game but held in balanceToAdd, so it cannot enter the
  // running hand. He stays in reserve although he is approved.
  ASSERT_TRUE(table.ApproveJoin(player, 100));
  harness.Settle();
  EXPECT_TRUE(player.isApproved);
  EXPECT_TRUE(player.wasApproved);
  EXPECT_TRUE(player.isInReserve);
  EXPECT_EQ(player.balanceToAdd.value(), 100);
  EXPECT_EQ(player.balance.value(), 0);

  table.FinishGame("bob");
  // The end of the game moves the money over: balanceToAdd goes from 100 to 0 and balance from 0
  // to 100, and only now does he leave reserve.
  EXPECT_FALSE(player.isInReserve);
  EXPECT_EQ(player.balance.value(), 100);
  EXPECT_EQ(player.balanceToAdd.value(), 0);
}

TEST_F(TableSeatsTest, AnApprovalWaitEndsStrictlyAfterTheLimit) {
  WireClient& alice = harness.Connect(TableTestHarness::User("alice"), table.TableID());
  WireClient& bobClient = harness.Connect(TableTestHarness::User("bob"), table.TableID());
  RequestSeat(alice, 0);
  harness.SeatApproved(table, TableTestHarness::User("carol"), 3);
  RequestSeat(bobClient, 1);
  // Two players whose waits end together but differ in wasApproved: Alice has no earlier approval
  // and loses her seat, while Bob had one and is approved again automatically.
  TestTablePlayer& neverApproved = *harness.Player(table, "alice");
  TestTablePlayer& bobPlayer = *harness.Player(table, "bob");
  ASSERT_TRUE(table.ApproveJoin(bobPlayer, 100));
  harness.Settle();
  table.ReApproveServer(bobPlayer);  // a top-up request: approved before, waits again
  EXPECT_FALSE(bobPlayer.isApproved);
  EXPECT_TRUE(bobPlayer.wasApproved);
  // Alice's wait began earlier than Bob's, in the same frame: both end together.
  harness.Advance(30);
  // Exactly 30 seconds have passed, which is still within the limit; the single frame below takes
  // both waits over it.
  EXPECT_TRUE(neverApproved.isInTable);
  EXPECT_FALSE(bobPlayer.isApproved);
  harness.Frame();
  EXPECT_FALSE(neverApproved.isInTable);
  EXPECT_EQ(table.TableUsers()[0], "");
  EXPECT_TRUE(bobPlayer.isApproved);
  EXPECT_EQ(table.calls, (std::vector<std::string>{"Delete(alice)", "AutoReApprove(bob)"}));
  // The unseated watcher is hidden from the table again.
  EXPECT_EQ(bobClient.Replica<TestTablePlayer>(neverApproved), nullptr);
}

TEST_F(TableSeatsTest, LeavingBetweenGamesUnseatsAtOnceAndDuringAGameAtItsEnd) {
  WireClient& alice = harness.SeatApproved(table, TableTestHarness::User("alice"), 0);
  TestTablePlayer& player = *harness.Player(table, "alice");
  Leave(alice);
  EXPECT_FALSE(player.isInTable);
  EXPECT_EQ(table.TableUsers()[0], "");
  // The approved buy-in is back in the account, since no game was running that could hold it.
  EXPECT_EQ(harness.backend->accounts["alice"], 1000);

  RequestSeat(alice, 0);
  table.ApproveJoin(player, 100);
  StartGameWithBobAndCarol();
  ASSERT_TRUE(player.isPlaying);
  Leave(alice);
  // During a game the two records part: the seat list is free at once, while isInTable stays true
  // and the others still see him until the game ends.
  EXPECT_TRUE(player.hasLeftSession);
  EXPECT_TRUE(player.isInTable);
  EXPECT_EQ(table.TableUsers()[0], "");
  EXPECT_EQ(table.calls.back(), "Delete(alice)");
  EXPECT_NE(bob->Replica<TestTablePlayer>(player), nullptr);
  // Another user may take the freed seat at once; a second leave does nothing.
  WireClient& dave = harness.Connect(TableTestHarness::User("dave"), table.TableID());
  RequestSeat(dave, 0);
  EXPECT_EQ(table.TableUsers()[0], "dave");
  // Recorded calls are counted before the repeated leave, so that a second Delete for the same
  // player would show as a larger number.
  const std::size_t deletes = table.calls.size();
  Leave(alice);
  EXPECT_EQ(table.calls.size(), deletes);

  // The delayed half of the leave: the flags are cleared here, and the pump lets Bob's client drop
  // its replica.
  table.FinishGame("bob");
  harness.Pump();
  EXPECT_FALSE(player.isInTable);
  EXPECT_FALSE(player.hasLeftSession);
  EXPECT_EQ(bob->Replica<TestTablePlayer>(player), nullptr);
}

TEST_F(TableSeatsTest, ALostConnectionFreesAnUnapprovedSeatAndKeepsAnApprovedOneOffGame) {
  WireClient& alice = harness.Connect(TableTestHarness::User("alice"), table.TableID());
  RequestSeat(alice, 0);
  WireClient& bobClient = harness.SeatApproved(table, TableTestHarness::User("bob"), 1);
  alice.client->Disconnect();
  bobClient.client->Disconnect();
  harness.Pump();

  // Both player objects outlive their connections on the server, so they can still be looked up
  // after the drop.
  TestTablePlayer& unapproved = *harness.Player(table, "alice");
  TestTablePlayer& approved = *harness.Player(table, "bob");
  EXPECT_FALSE(unapproved.isInTable);
  EXPECT_TRUE(approved.isInTable);
  // An approved player has money on the table, so the seat is kept and he is only marked as off
  // game.
  EXPECT_TRUE(approved.isOffGame);
  EXPECT_FALSE(approved.isConnectionActive);
  EXPECT_TRUE(log.Contains("User bob disconnected from table " + table.TableID().ToString()));
}

TEST_F(TableSeatsTest, AnOffGameUserIsRemovedStrictlyAfterTheInactivityLimitFromHisFirstAbsence) {
  WireClient& alice = harness.SeatApproved(table, TableTestHarness::User("alice"), 0);
  TestTablePlayer& player = *harness.Player(table, "alice");
  // Starts the inactivity clock by storing the present moment in timeSinceDisconnectRequirement.
  table.SetOffGameDisconnectTimeServer(player);
  const double wentOffGame = player.timeSinceDisconnectRequirement;
  harness.Advance(10);
  alice.client->Disconnect();  // the loss keeps the earlier moment
  harness.Pump();
  EXPECT_DOUBLE_EQ(player.timeSinceDisconnectRequirement.value(), wentOffGame);
  // 10 and 50 seconds make exactly 60 since he first went off game, which does not remove him yet;
  // the next frame does. Counted from the lost connection only 50 would have passed, and he would
  // still be there after that frame.
  harness.Advance(50);
  EXPECT_TRUE(table.HasUser("alice"));
  harness.Frame();
  EXPECT_FALSE(table.HasUser("alice"));
  // His connection is already gone at this point, and the removal has to run to its end without
  // one. The text is matched as the log writes it, spelling included.
  EXPECT_TRUE(log.Contains("Cant' disconnect. Connection is null"));
  EXPECT_TRUE(log.Contains("User alice removed from table " + table.TableID().ToString()));
  EXPECT_EQ(harness.backend->activeGames["alice"], std::nullopt);
}

TEST_F(TableSeatsTest, ReturningToTheGameNeedsALiveConnection) {
  WireClient& alice = harness.SeatApproved(table, TableTestHarness::User("alice"), 0);
  TestTablePlayer& player = *harness.Player(table, "alice");
  table.SetOffGameDisconnectTimeServer(player);
  harness.Pump();
  alice.LocalPlayer()->ReturnToGameCmd();
  harness.Pump();
  EXPECT_FALSE(player.isOffGame);

  // Set by hand to stand for a lost connection. The server method is then called directly, and the
  // player must stay off game.
  player.isConnectionActive = false;
  table.SetOffGameDisconnectTimeServer(player);
  table.ReturnToGameServer(player);
  EXPECT_TRUE(player.isOffGame);
}

TEST_F(TableSeatsTest, AUserWhoMayNotParticipateIsRemovedSilentlyWhenHisConnectionDrops) {
  WireClient& poor = harness.Connect(TableTestHarness::User("poor", 10), table.TableID());
  poor.client->Disconnect();
  harness.Pump();
  // He is gone after the pump, with no inactivity wait: an absent user is kept only if he was
  // allowed to take part.
  EXPECT_FALSE(table.HasUser("poor"));
  EXPECT_TRUE(log.Contains("Disconnecting poor without reason message"));
}

TEST_F(TableSeatsTest, DisconnectAndLeaveActOnlyForTheConnectionThatOwnsThisTablesPlayer) {
  TestTableController& other = harness.OpenTable();
  WireClient& here = harness.SeatApproved(table, TableTestHarness::User("alice"), 0);
  WireClient& there = harness.SeatApproved(other, TableTestHarness::User("alice"), 0);
  TestTablePlayer& herePlayer = *harness.Player(table, "alice");

  // Both tables have a user called alice, so an id alone would not tell them apart. The message
  // has to be resolved through the connection it came in on, which belongs to the other table.
  there.client->Send(ManualDisconnectMessage{});
  harness.Pump();
  EXPECT_FALSE(other.HasUser("alice"));
  EXPECT_TRUE(table.HasUser("alice"));
  EXPECT_FALSE(herePlayer.isOffGame);
  EXPECT_EQ(there.reasons, std::vector<DisconnectReason>{DisconnectReason::ManualDisconnect});
  EXPECT_TRUE(here.client->isConnected());
  EXPECT_FALSE(herePlayer.isOffGame);
}

TEST_F(TableSeatsTest, ALeaveMessageRemovesTheUserAndAPlayingOneStaysDrawnUntilTheGameEnds) {
  WireClient& alice = harness.SeatApproved(table, TableTestHarness::User("alice"), 0);
  StartGameWithBobAndCarol();
  TestTablePlayer* player = harness.Player(table, "alice");
  ASSERT_TRUE(player->isPlaying);
  alice.client->Send(ManualDisconnectMessage{});
  harness.Pump();

  EXPECT_FALSE(table.HasUser("alice"));
  EXPECT_EQ(alice.reasons, std::vector<DisconnectReason>{DisconnectReason::ManualDisconnect});
  // A Ref is needed because the end of the game destroys the object: it then reads as false,
  // whereas the raw player pointer would dangle and must not be used after FinishGame().
  engine::Ref<TablePlayer> parked(player);
  ASSERT_TRUE(parked);
  EXPECT_TRUE(parked->isFullyDisconnected);
  EXPECT_NE(bob->Replica<TestTablePlayer>(*player), nullptr);
  table.FinishGame("bob");
  EXPECT_FALSE(parked);
}

}  // namespace
}  // namespace tabletest
