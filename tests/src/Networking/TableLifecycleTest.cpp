/*
 * Drives table controllers through countdown, game, end of game, termination and disconnects on a
 * simulated server. The tests seat clients through the harness, step its clock, then read the
 * table's state, the backend's accounts and recorded calls, and the captured log. Pump, Frame and
 * Advance are not interchangeable: Pump delivers messages, while several effects need a later
 * frame or a stretch of time, and the checks between them pin down which. A terminated table is
 * destroyed, so a test that looks at one afterwards takes its id or a ref beforehand.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "engine/Application.h"
#include "engine/Log.h"
#include "support/TableTestHarness.h"

namespace tabletest {
namespace {

// Members are built in the order of their declaration. The table comes out of the harness, so the
// harness has to stay first; the log capture is built last, after the table has been opened.
class TableLifecycleTest : public ::testing::Test {
 protected:
  // The account is filled before the client is seated because the buy-in is taken from it. Seating
  // the same user again puts the account back to 1000, which the loop over cancellation cases
  // relies on.
  WireClient& Seat(const std::string& user, std::int16_t seat) {
    harness.backend->accounts[user] = 1000;
    return harness.SeatApproved(table, TableTestHarness::User(user), seat);
  }

  TableTestHarness harness;
  TestTableController& table = harness.OpenTable();
  engine::LogCapture log;
};

TEST_F(TableLifecycleTest, TheCountdownStartsWithEnoughReadyPlayersIsNotPostponedAndEndsStrictlyAfterIt) {
  Seat("alice", 0);
  // A start time of -1 means that no countdown is running; one ready player is not enough to begin
  // it.
  EXPECT_DOUBLE_EQ(table.StartTime(), -1.0);
  Seat("bob", 1);
  const double start = table.StartTime();
  EXPECT_DOUBLE_EQ(start, harness.server().time() + 5);
  harness.Frame();
  // A third player arriving during the countdown must leave the start time alone, otherwise a
  // stream of arrivals could hold the game back.
  Seat("carol", 2);
  EXPECT_DOUBLE_EQ(table.StartTime(), start);

  // The table still waits at the end of this stretch and plays one frame later, which pins the
  // start to the first tick past the start time rather than the tick that reaches it.
  harness.Advance(4.75);
  EXPECT_FALSE(table.IsPlaying());
  harness.Frame();
  EXPECT_TRUE(table.IsPlaying());
  EXPECT_DOUBLE_EQ(table.StartTime(), -1.0);
  // Carol came after the countdown had begun and is dealt in all the same.
  EXPECT_EQ(table.DealtUsers(), (std::vector<std::string>{"alice", "bob", "carol"}));
}

// The four cases share the fixture's one table, so each has to begin with both players seated and
// a countdown running, and has to clear the table again at its end.
TEST_F(TableLifecycleTest, ACountdownIsCancelledWhenTheReadyPlayersFallBelowTheMinimum) {
  struct Case {
    const char* name;
    void (*drop)(TableTestHarness&, TestTableController&, WireClient&);
  };
  const Case cases[] = {
      {"off-game", [](TableTestHarness& h, TestTableController& t, WireClient&) { t.SetOffGameDisconnectTimeServer(*h.Player(t, "bob")); }},
      {"connection lost", [](TableTestHarness& h, TestTableController&, WireClient& bob) {
         bob.client->Disconnect();
         // The loss reaches the server only when messages are pumped; without this the table would
         // still count bob as ready.
         h.Pump();
       }},
      {"approval withdrawn", [](TableTestHarness& h, TestTableController& t, WireClient&) { t.ReApproveServer(*h.Player(t, "bob")); }},
      {"removed", [](TableTestHarness&, TestTableController& t, WireClient&) {
         t.RemoveAndDisconnectUserServer("bob", DisconnectReason::ManualDisconnect);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Seat("alice", 0);
    WireClient& bob = Seat("bob", 1);
    // Without a running countdown the check for -1 below would pass and prove nothing.
    ASSERT_GT(table.StartTime(), 0);
    c.drop(harness, table, bob);
    EXPECT_DOUBLE_EQ(table.StartTime(), -1.0);
    // Alice is still seated after every case, and bob may be, off-game or awaiting approval. In
    // the removal case bob is already gone and the second call must do no harm.
    table.RemoveAndDisconnectUserServer("alice", DisconnectReason::ManualDisconnect);
    table.RemoveAndDisconnectUserServer("bob", DisconnectReason::ManualDisconnect);
    harness.Advance(1);
  }
}

TEST_F(TableLifecycleTest, AGamesEndAddsPendingMoneyAsksShortPlayersAgainAndStartsTheNextCountdown) {
  TableSettings settings = TableTestHarness::Settings();
  // The 60 is what each player puts into the pot here: alice goes from 150 to 90, bob from 100 to
  // 40, and the pot holds 120.
  settings.gameSettings = TestGameSettings{100, 60, 100};
  TestTableController& rich = harness.OpenTable(settings);
  harness.backend->accounts["alice"] = 1000;
  harness.backend->accounts["bob"] = 1000;
  harness.SeatApproved(rich, TableTestHarness::User("alice"), 0, 150);
  harness.SeatApproved(rich, TableTestHarness::User("bob"), 1, 100);
  ASSERT_TRUE(harness.RunUntilPlaying(rich));
  TestTablePlayer& alice = *harness.Player(rich, "alice");
  TestTablePlayer& bob = *harness.Player(rich, "bob");
  // Money bought during a game waits in balanceToAdd and does not join the balance in play until
  // the game ends.
  ASSERT_TRUE(rich.TakeUserBalance(alice, 50, nullptr));
  harness.Settle();
  EXPECT_EQ(alice.balanceToAdd.value(), 50);
  // Set by hand so that the check after FinishGame shows the flag being cleared.
  alice.isTurnTime = true;

  rich.FinishGame("alice");

  EXPECT_FALSE(alice.isTurnTime);
  // What she had left, the whole pot, and the pending buy-in: 260.
  EXPECT_EQ(alice.balance.value(), 90 + 120 + 50);
  EXPECT_EQ(alice.balanceToAdd.value(), 0);
  EXPECT_TRUE(alice.isApproved);
  EXPECT_EQ(bob.balance.value(), 40);
  // With 40 left bob has lost his approval, and his wait for a new one is counted from this
  // moment.
  EXPECT_FALSE(bob.isApproved);
  EXPECT_DOUBLE_EQ(bob.timeSinceApproveWait.value(), harness.server().time());
  // Only alice is ready now.
  EXPECT_DOUBLE_EQ(rich.StartTime(), -1.0);
  ASSERT_EQ(harness.backend->matches.size(), 1u);
  EXPECT_EQ(harness.backend->Count("Games alice won"), 1u);
  EXPECT_EQ(harness.backend->Count("Games bob lost"), 1u);
}

TEST_F(TableLifecycleTest, APassedTerminationTimeEndsAWaitingTableInTheSameTickAndAPlayingOneAfterItsGame) {
  WireClient& alice = Seat("alice", 0);
  WireClient& bob = Seat("bob", 1);
  ASSERT_TRUE(harness.RunUntilPlaying(table));
  const auto now = engine::Time::UtcNow();
  // The termination time is compared with the wall clock, not with the server's running time, so
  // the clock is moved 25 hours on. It stays at that value for the rest of the test.
  harness.runtime.clock().SetWallClock([now] { return now + std::chrono::hours(25); });
  harness.Advance(2);
  EXPECT_TRUE(table.ShouldTerminate());
  // The time has passed, but a running game holds the termination back until FinishGame.
  EXPECT_FALSE(table.IsTerminating());
  EXPECT_TRUE(table.IsPlaying());

  // The id is copied and the ref taken while the table exists; after the Advance below, the table
  // reference must not be used.
  const net::Guid id = table.TableID();
  engine::Ref<TableController> ref(table);
  table.FinishGame("alice");
  table.TerminateServer();  // a second call starts nothing
  EXPECT_TRUE(table.IsTerminating());
  EXPECT_EQ(log.Count("Terminating table " + id.ToString()), 1u);
  harness.Advance(1);
  EXPECT_EQ(alice.reasons, std::vector<DisconnectReason>{DisconnectReason::TableTerminated});
  EXPECT_EQ(bob.reasons, std::vector<DisconnectReason>{DisconnectReason::TableTerminated});
  EXPECT_FALSE(ref);
  EXPECT_EQ(harness.tables->FindTable(id), nullptr);
  // Alice won bob's ante, so the accounts differ, but their sum must be what it was before the
  // game.
  EXPECT_EQ(harness.backend->accounts["alice"] + harness.backend->accounts["bob"], 2000);

  TableSettings settings = TableTestHarness::Settings();
  // One hour ahead of the old time is already past, because the wall clock stands at 25 hours
  // ahead. A single frame must be enough for a table without a game.
  settings.terminationTime = now + std::chrono::hours(1);
  TestTableController& waiting = harness.OpenTable(settings);
  harness.Frame();
  EXPECT_TRUE(waiting.IsTerminating());
}

TEST_F(TableLifecycleTest, AnEndingTableDisconnectsOnlyTheUsersStillConnected) {
  WireClient& alice = Seat("alice", 0);
  WireClient& bob = Seat("bob", 1);
  bob.client->Disconnect();  // off-game: his seat waits for him
  harness.Pump();
  ASSERT_TRUE(table.HasUser("bob"));
  const net::Guid id = table.TableID();
  table.TerminateServer();
  harness.Advance(1);
  EXPECT_EQ(alice.reasons, std::vector<DisconnectReason>{DisconnectReason::TableTerminated});
  EXPECT_TRUE(log.Contains("User bob removed from table " + id.ToString()));
  // This line would show that the ending table tried to disconnect bob, who has no connection
  // left.
  EXPECT_FALSE(log.Contains("Cant' disconnect. Connection is null"));
  EXPECT_EQ(harness.backend->accounts["alice"] + harness.backend->accounts["bob"], 2000);
}

TEST_F(TableLifecycleTest, SoftServerTerminationActsOnceLetsEachTableFinishAndQuitsTwoFramesAfterTheLast) {
  TestTableController& second = harness.OpenTable();
  Seat("alice", 0);
  Seat("bob", 1);
  ASSERT_TRUE(harness.RunUntilPlaying(table));
  // Carol is connected to the second table without a seat, so that table has no game to wait for
  // and can end at once.
  WireClient& watcher = harness.Connect(TableTestHarness::User("carol"), second.TableID());

  harness.tables->StartSoftTermination();
  // The repeated call, and the one for a table already ending, must start nothing; the count of
  // two at the end, one per table, proves it.
  harness.tables->StartSoftTermination();
  harness.tables->StartSoftTerminationTable(second.TableID());
  harness.Advance(1);
  EXPECT_EQ(watcher.reasons, std::vector<DisconnectReason>{DisconnectReason::TableTerminated});
  EXPECT_EQ(harness.tables->Tables().size(), 1u);
  EXPECT_TRUE(table.IsPlaying());
  EXPECT_FALSE(engine::Application::isQuitting());

  table.FinishGame("alice");
  // The quit trails the last table's removal: after four frames the server counts as terminated
  // but has not quit, and two more frames bring the quit.
  harness.driver.StepFrames(4);
  EXPECT_TRUE(harness.tables->Tables().empty());
  EXPECT_TRUE(harness.tables->IsServerTerminated());
  EXPECT_FALSE(engine::Application::isQuitting());
  harness.driver.StepFrames(2);
  EXPECT_TRUE(engine::Application::isQuitting());
  EXPECT_EQ(log.Count("Terminating table"), 2u);
}

TEST_F(TableLifecycleTest, ForcedTerminationStopsTheGameReturnsTheMoneyAndRemovesTheTable) {
  WireClient& alice = Seat("alice", 0);
  Seat("bob", 1);
  ASSERT_TRUE(harness.RunUntilPlaying(table));
  const net::Guid id = table.TableID();
  // An id that belongs to no table must leave the running game untouched.
  harness.tables->ForceTerminateTable(net::Guid::NewGuid());
  const net::Guid missing = net::Guid::NewGuid();
  harness.tables->StartSoftTerminationTable(missing);
  EXPECT_TRUE(log.Contains("Table " + missing.ToString() + " not found"));

  harness.tables->ForceTerminateTable(id);
  harness.Advance(1);
  EXPECT_EQ(harness.tables->FindTable(id), nullptr);
  EXPECT_EQ(alice.reasons, std::vector<DisconnectReason>{DisconnectReason::TableTerminated});
  // Stopping the game gives the antes back, so both accounts return to exactly 1000 and nobody
  // wins the pot.
  EXPECT_EQ(harness.backend->accounts["alice"], 1000);
  EXPECT_EQ(harness.backend->accounts["bob"], 1000);
  EXPECT_EQ(harness.backend->activeGames["alice"], std::nullopt);

  // The server's forced termination ends every table.
  harness.OpenTable();
  harness.tables->ForceTerminate();
  harness.Advance(1.5);
  EXPECT_TRUE(harness.tables->Tables().empty());
  EXPECT_TRUE(engine::Application::isQuitting());
}

TEST_F(TableLifecycleTest, ASilentDisconnectDropsOneFrameLaterWithoutMessageOrOffGame) {
  WireClient& alice = Seat("alice", 0);
  TestTablePlayer& player = *harness.Player(table, "alice");
  harness.tables->DisconnectUserServer(alice.ServerSide(), DisconnectReason::Silent);
  EXPECT_TRUE(log.Contains("Disconnecting alice without reason message"));
  // Pumping messages is not enough to close a silent disconnect; the connection goes in the
  // following frame.
  harness.Pump();
  EXPECT_TRUE(alice.client->isConnected());
  harness.Frame();
  EXPECT_FALSE(alice.client->isConnected());
  EXPECT_TRUE(alice.reasons.empty());
  // A silent drop leaves the player's state as it was, unlike an ordinary loss, which puts a
  // seated user off-game.
  EXPECT_FALSE(player.isOffGame);
  EXPECT_TRUE(player.isConnectionActive);
}

TEST_F(TableLifecycleTest, AReasonDisconnectSendsAtOnceAndTheServerClosesAStayingClientHalfASecondLater) {
  WireClient& alice = Seat("alice", 0);
  // The client ignores the request to close, so the server's own delayed close is what ends the
  // connection: still open after 0.25 seconds, closed after 0.75.
  alice.closeOnDisconnectMessage = false;
  TestTablePlayer& player = *harness.Player(table, "alice");
  harness.tables->DisconnectUserServer(alice.ServerSide(), DisconnectReason::Inactivity);
  EXPECT_TRUE(log.Contains("Disconnecting alice: Inactivity"));
  harness.Pump();
  EXPECT_EQ(alice.reasons, std::vector<DisconnectReason>{DisconnectReason::Inactivity});
  harness.Advance(0.25);
  EXPECT_TRUE(alice.client->isConnected());
  harness.Advance(0.5);
  EXPECT_FALSE(alice.client->isConnected());
  // An ordinary loss for the table: the seated user goes off-game.
  EXPECT_TRUE(player.isOffGame);

  // A null connection is logged and otherwise ignored for both kinds of disconnect.
  harness.tables->DisconnectUserServer(nullptr, DisconnectReason::Inactivity);
  harness.tables->DisconnectUserServer(nullptr, DisconnectReason::Silent);
  EXPECT_EQ(log.Count("Cant' disconnect. Connection is null"), 2u);
}

TEST_F(TableLifecycleTest, OnlineTimeAndPlayerCountsAreWrittenStrictlyAfterTheirPeriods) {
  Seat("alice", 0);
  harness.Connect(TableTestHarness::User("bob"), table.TableID());
  const std::size_t online = harness.backend->Count("Online");
  EXPECT_EQ(online, 2u);  // one per admission
  // Brings the clock to exactly 90, where nothing may be written yet; the next frame writes.
  harness.Advance(90 - harness.server().time());
  EXPECT_EQ(harness.backend->Count("Counts"), 0u);
  harness.Frame();
  // Alice is seated and bob merely connected. When carol connects without a seat, the second
  // number rises to 2 and the first stays.
  EXPECT_EQ(harness.backend->playersCounts[table.TableID()], std::make_pair(1, 1));

  harness.Connect(TableTestHarness::User("carol"), table.TableID());
  harness.Advance(90);
  EXPECT_EQ(harness.backend->Count("Counts"), 1u);
  harness.Frame();
  EXPECT_EQ(harness.backend->playersCounts[table.TableID()], std::make_pair(1, 2));
  harness.Advance(90.25);
  EXPECT_EQ(harness.backend->Count("Counts"), 2u);  // unchanged counts are not written again

  harness.Advance(590 - harness.server().time());
  EXPECT_EQ(harness.backend->Count("Online"), online + 1);  // carol's admission
  harness.Frame();
  // Two admissions and carol's make 3 writes; the periodic write then adds one for each of the
  // three connected users, giving 6.
  EXPECT_EQ(harness.backend->Count("Online"), online + 4);
}

}  // namespace
}  // namespace tabletest
