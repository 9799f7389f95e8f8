/*
 * Tests who is let in to a table, who is turned away and with which reason, and what is kept for a
 * user who comes back. They run on a table server inside the process, with clients connected
 * through the harness. The checks compare several views of one outcome: the table's user list and
 * player objects, the replicas and disconnect reasons a client received, the log, and the writes
 * recorded by the backend. Steps taken directly on a client, or by calling AddUser, are followed
 * by Pump before their effect is checked. The last two tests ask the tables manager directly,
 * about joining and about settings it refuses to open.
 */
#include <gtest/gtest.h>

#include <functional>

#include "engine/Log.h"
#include "support/TableTestHarness.h"

namespace tabletest {
namespace {

// One harness with one open table for each test. The order of the members matters: the table is a
// reference obtained from the harness, so the harness has to be built first and destroyed last.
class TableAdmissionTest : public ::testing::Test {
 protected:
  TableTestHarness harness;
  TestTableController& table = harness.OpenTable();
  // Built once the table is open and destroyed before the harness is torn down.
  engine::LogCapture log;
  const std::string tableId = table.TableID().ToString();
};

// Bob is there as the other watcher: what alice's client sees of her object is compared with what
// his client sees of it.
TEST_F(TableAdmissionTest, AnAdmittedUserGetsAHiddenPlayerObjectFilledFromHisAuthenticationData) {
  WireClient& alice = harness.Connect(TableTestHarness::User("alice", 700), table.TableID());
  WireClient& bob = harness.Connect(TableTestHarness::User("bob"), table.TableID());

  TestTablePlayer* player = harness.Player(table, "alice");
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(player->userId, "alice");
  EXPECT_TRUE(player->isConnectionActive);
  EXPECT_TRUE(player->canJoinTableInThisSession);
  EXPECT_TRUE(player->isAllowedToParticipate);
  // Ownership is compared with the server's end of the connection, because the player object on
  // the server knows nothing of the client's end.
  EXPECT_EQ(player->ownerConnection(), alice.ServerSide());
  EXPECT_EQ(player->tableController.get(), &table);
  EXPECT_EQ(table.UsersList(), (std::vector<std::string>{"alice", "bob"}));

  // The owner sees his object with its profile; another watcher does not see it.
  TestTablePlayer* replica = alice.LocalPlayer();
  ASSERT_NE(replica, nullptr);
  EXPECT_EQ(replica->nickname.value(), "nick-alice");
  EXPECT_EQ(replica->avatarIndex.value(), 3);
  EXPECT_EQ(replica->totalBalance.value(), 700);
  // Admission gives no seat, so the position is still -1; seats count from 0, and 0 would be a
  // real one.
  EXPECT_EQ(replica->tablePosition.value(), -1);
  EXPECT_EQ(bob.Replica<TestTablePlayer>(*player), nullptr);
  // Bob did receive the table, so the missing replica above cannot come from a client that
  // received nothing at all.
  ASSERT_NE(bob.Replica<TestTableController>(table), nullptr);
  EXPECT_EQ(bob.Replica<TestTableController>(table)->MaxPlayers(), 4);

  EXPECT_TRUE(log.Contains("User alice added to table " + tableId));
  EXPECT_EQ(harness.backend->activeGames["alice"], table.TableID());
  EXPECT_EQ(harness.backend->Count("Online alice"), 1u);
}

// Every case builds its own harness and table, so the refusal list or the six users of one row
// cannot influence the next one.
TEST(TableRefusalTest, RefusedConnectionsGetTheirReasonAndLeaveTheTableAsItWas) {
  struct Case {
    const char* name;
    std::any authData;
    // Runs after the table is open and before the tested user connects, to bring the table into
    // the state that makes it refuse him.
    std::function<void(TableTestHarness&, TestTableController&)> arrange;
    DisconnectReason expected;
  };
  const auto nothing = [](TableTestHarness&, TestTableController&) {};
  // The right type with an empty user id: the third way to fail on credentials, beside no data and
  // data of another type.
  AuthenticationData noId = TableTestHarness::User("");
  const Case cases[] = {
      {"no authentication data", std::any(), nothing, DisconnectReason::InvalidCredentials},
      {"authentication data of another type", std::any(std::string("alice")), nothing, DisconnectReason::InvalidCredentials},
      {"no user id", noId, nothing, DisconnectReason::InvalidCredentials},
      {"refused by the game", TableTestHarness::User("alice"),
       [](TableTestHarness&, TestTableController& t) { t.refusedUsers.insert("alice"); }, DisconnectReason::TableRequirementsNotSatisfied},
      {"full table",
       TableTestHarness::User("alice"),
       [](TableTestHarness& h, TestTableController& t) {
         // u0 to u5 use up the six places of the default settings; alice would be the seventh.
         for (int i = 0; i < 6; ++i) h.Connect(TableTestHarness::User("u" + std::to_string(i)), t.TableID());
       },
       DisconnectReason::TableIsFull},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TableTestHarness h;
    TestTableController& t = h.OpenTable();
    c.arrange(h, t);
    // Taken after arrange, so for the full table the six users already belong to the expected
    // list.
    const std::vector<std::string> before = t.UsersList();
    WireClient& wire = h.Connect(c.authData, t.TableID());
    // The whole list is compared, so a second message fails as well as a wrong reason.
    EXPECT_EQ(wire.reasons, std::vector<DisconnectReason>{c.expected});
    EXPECT_EQ(t.UsersList(), before);
    EXPECT_EQ(wire.LocalPlayer(), nullptr);
    EXPECT_EQ(h.Player(t, "alice"), nullptr);
  }
}

TEST_F(TableAdmissionTest, AReconnectionTakesOverTheSameObjectAndSeatEvenAtAFullTable) {
  WireClient& first = harness.SeatApproved(table, TableTestHarness::User("alice"), 2);
  TestTablePlayer* player = harness.Player(table, "alice");
  // Kept as a number, because the new client builds a replica of its own: only the id can show
  // that both stand for the same server object.
  const std::uint32_t netId = player->netId();
  first.client->Disconnect();
  harness.Pump();
  EXPECT_TRUE(player->isOffGame);
  EXPECT_FALSE(player->isConnectionActive);
  // Losing the connection takes him off game but not off his seat, and that is what the return
  // relies on.
  EXPECT_TRUE(player->isInTable);
  // The absent user still counts: five new users and alice make six, the limit. Someone unknown to
  // the table would now be refused as TableIsFull.
  for (int i = 0; i < 5; ++i) harness.Connect(TableTestHarness::User("u" + std::to_string(i)), table.TableID());
  ASSERT_EQ(table.TotalPlayersCount(), 6);

  WireClient& second = harness.Connect(TableTestHarness::User("alice"), table.TableID());

  EXPECT_TRUE(second.reasons.empty());
  EXPECT_EQ(harness.Player(table, "alice"), player);
  EXPECT_EQ(player->ownerConnection(), second.ServerSide());
  EXPECT_FALSE(player->isOffGame);
  EXPECT_TRUE(player->isConnectionActive);
  EXPECT_EQ(table.TableUsers()[2], "alice");
  ASSERT_NE(second.LocalPlayer(), nullptr);
  EXPECT_EQ(second.LocalPlayer()->netId(), netId);
  EXPECT_EQ(second.LocalPlayer()->tablePosition.value(), 2);
  // Compared as a whole: one reconnect call and nothing else on record.
  EXPECT_EQ(table.calls, std::vector<std::string>{"Reconnect(alice)"});
  EXPECT_TRUE(log.Contains("User alice re-added to table " + tableId));
  // Written twice, for the admission and again for the return.
  EXPECT_EQ(harness.backend->Count("ActiveGame alice"), 2u);
}

// While the first connection is active, the second does not take the object over; both are told
// the same reason. The user keeps his object and his seat.
TEST_F(TableAdmissionTest, ASecondConnectionOfAnActiveUserEndsBothAndTheFirstLossTakesHimOffGame) {
  WireClient& first = harness.SeatApproved(table, TableTestHarness::User("alice"), 0);
  TestTablePlayer* player = harness.Player(table, "alice");

  WireClient& second = harness.Connect(TableTestHarness::User("alice"), table.TableID());

  EXPECT_TRUE(log.Contains("User alice is already active in table " + tableId + ". Disconnecting old connection"));
  EXPECT_EQ(first.reasons, std::vector<DisconnectReason>{DisconnectReason::DublicateUser});
  EXPECT_EQ(second.reasons, std::vector<DisconnectReason>{DisconnectReason::DublicateUser});
  EXPECT_EQ(harness.Player(table, "alice"), player);
  EXPECT_TRUE(player->isInTable);
  // Both clients closed on the message; only the first one held the object.
  EXPECT_TRUE(player->isOffGame);
  EXPECT_FALSE(player->isConnectionActive);
  // Off game and without an owner is the same state that the reconnection test above starts from.
  EXPECT_EQ(player->ownerConnection(), nullptr);
}

TEST_F(TableAdmissionTest, AKnownUserRefusedByTheGameIsRemovedAndBothConnectionsAreTold) {
  WireClient& first = harness.Connect(TableTestHarness::User("alice"), table.TableID());
  first.closeOnDisconnectMessage = false;
  first.client->Disconnect();
  harness.Pump();
  WireClient& stillOpen = harness.Connect(TableTestHarness::User("bob"), table.TableID());
  // Both names go on the list after their admission, and that alone removes nobody: alice goes
  // when she connects again, bob only through the direct call below.
  table.refusedUsers = {"alice", "bob"};

  WireClient& again = harness.Connect(TableTestHarness::User("alice"), table.TableID());
  // The game's refusal reaches a known user too and costs him his place: he is dropped from the
  // table and his active game is cleared.
  EXPECT_FALSE(table.HasUser("alice"));
  EXPECT_EQ(again.reasons, std::vector<DisconnectReason>{DisconnectReason::TableRequirementsNotSatisfied});
  EXPECT_EQ(harness.backend->activeGames["alice"], std::nullopt);

  // Bob's own connection owns his object: he hears it once.
  stillOpen.closeOnDisconnectMessage = false;
  // Bob's client does not close on the message, so it would still be there to record a second one;
  // the single entry in its list shows that none came.
  table.RemoveAndDisconnectUserServer("bob", DisconnectReason::TableRequirementsNotSatisfied);
  harness.Pump();
  EXPECT_EQ(stillOpen.reasons, std::vector<DisconnectReason>{DisconnectReason::TableRequirementsNotSatisfied});
}

TEST_F(TableAdmissionTest, AConnectionThatClosedBeforeItsObjectReachedItRegistersNothing) {
  // A known user: he stays off game, as he was before the closed connection came.
  WireClient& first = harness.SeatApproved(table, TableTestHarness::User("alice"), 1);
  TestTablePlayer* alice = harness.Player(table, "alice");
  // serverSide is a weak pointer, so a shared one is taken while the connection still lives. After
  // the disconnect the lock could come back empty, leaving nothing to pass to AddUser.
  const std::shared_ptr<net::ClientConnection> aliceConn = first.serverSide.lock();
  first.client->Disconnect();
  harness.Pump();
  // The premise of the test: with an open connection the next call would be an ordinary return.
  ASSERT_FALSE(aliceConn->isConnected());
  table.AddUser(*aliceConn);
  harness.Pump();
  EXPECT_EQ(harness.Player(table, "alice"), alice);
  EXPECT_TRUE(alice->isOffGame);
  EXPECT_FALSE(alice->isConnectionActive);
  EXPECT_EQ(alice->ownerConnection(), nullptr);
  EXPECT_EQ(table.TableUsers()[1], "alice");
  EXPECT_TRUE(log.Contains("Table " + tableId + " could not give user alice his player object"));
  EXPECT_FALSE(log.Contains("User alice re-added to table " + tableId));

  // A new user: no player is registered and the object made for him goes.
  WireClient& second = harness.Connect(TableTestHarness::User("bob"), table.TableID(), false);
  // The false in Connect leaves bob connected but not ready, so the table has not registered him
  // when his connection closes, and AddUser meets him as a new user.
  const std::shared_ptr<net::ClientConnection> bobConn = second.serverSide.lock();
  second.client->Disconnect();
  harness.Pump();
  // Alice is in this list although she is off game, so the comparison below also shows that bob's
  // failed entry does not cost her hers.
  const std::vector<std::string> before = table.UsersList();
  table.AddUser(*bobConn);
  harness.Pump();
  EXPECT_FALSE(table.HasUser("bob"));
  EXPECT_EQ(table.UsersList(), before);
  EXPECT_EQ(bobConn->identity(), nullptr);
  EXPECT_TRUE(log.Contains("Table " + tableId + " could not create a player for user bob"));
  EXPECT_FALSE(log.Contains("User bob added to table " + tableId));
}

TEST_F(TableAdmissionTest, AReadyConnectionWithoutPendingEntryIsRefusedAndOneForAGoneTableWaits) {
  WireClient& unexpected = harness.Connect(TableTestHarness::User("alice"), table.TableID(), false);
  // The manager is told of a loss that did not happen: the connection stays open, so the client
  // can still send Ready and find its entry gone.
  harness.tables->OnServerDisconnect(*unexpected.ServerSide());  // forgets the pending entry
  unexpected.client->Ready();
  harness.Pump();
  EXPECT_EQ(unexpected.reasons, std::vector<DisconnectReason>{DisconnectReason::PendingConnectionDoesNotExist});

  // A new random id belongs to no table here. The connection is neither refused nor admitted: it
  // stays open, with no reason and no player object.
  WireClient& late = harness.Connect(TableTestHarness::User("bob"), net::Guid::NewGuid());
  EXPECT_TRUE(late.reasons.empty());
  EXPECT_TRUE(late.client->isConnected());
  EXPECT_EQ(late.LocalPlayer(), nullptr);
}

TEST_F(TableAdmissionTest, AClientsRequestForAPlayerObjectGivesHimNone) {
  WireClient& wire = harness.Connect(TableTestHarness::User("alice"), table.TableID());
  const std::uint32_t netId = wire.LocalPlayer()->netId();
  // The unchanged id below rules out a replacement of his object, and the count of one rules out a
  // second object beside it.
  wire.client->AddPlayer();
  harness.Pump();
  EXPECT_EQ(wire.LocalPlayer()->netId(), netId);
  EXPECT_EQ(wire.ServerSide()->ownedObjects().size(), 1u);
}

TEST_F(TableAdmissionTest, TheJoinCheckAnswersFullnessBeforeTermination) {
  TableSettings small = TableTestHarness::Settings();
  // Four is the smallest total that the default four seats allow, as three is refused in the last
  // test; four users therefore fill this table.
  small.maxTotalPlayers = 4;
  TestTableController& full = harness.OpenTable(small);
  for (int i = 0; i < 4; ++i) harness.Connect(TableTestHarness::User("u" + std::to_string(i)), full.TableID());

  using Answer = std::pair<TableJoinResult, TableGameMode>;
  // An answer pairs the result with a mode. A table that is found reports its mode even when it
  // refuses; None goes with an unknown table or a server that is closing.
  const Answer success{TableJoinResult::Success, TableGameMode::Poker36};
  EXPECT_EQ(harness.tables->CheckTable(net::Guid::NewGuid(), "x"), (Answer{TableJoinResult::TableNotFound, TableGameMode::None}));
  EXPECT_EQ(harness.tables->CheckTable(table.TableID(), "x"), success);
  EXPECT_EQ(harness.tables->CheckTable(full.TableID(), "x"), (Answer{TableJoinResult::TableFull, TableGameMode::Poker36}));
  // u1 is already a user of the full table, so its fullness does not count against him.
  EXPECT_EQ(harness.tables->CheckTable(full.TableID(), "u1"), success);
  // With both tables ending, the order of the checks shows: a stranger at the full table still
  // hears TableFull, u1 gets past that check and hears TableIsTerminating, and so does a stranger
  // at the table with room.
  full.SetShouldTerminate(true);
  table.SetShouldTerminate(true);
  EXPECT_EQ(harness.tables->CheckTable(full.TableID(), "x"), (Answer{TableJoinResult::TableFull, TableGameMode::Poker36}));
  EXPECT_EQ(harness.tables->CheckTable(full.TableID(), "u1"), (Answer{TableJoinResult::TableIsTerminating, TableGameMode::Poker36}));
  EXPECT_EQ(harness.tables->CheckTable(table.TableID(), "x"), (Answer{TableJoinResult::TableIsTerminating, TableGameMode::Poker36}));
  // Has to come last, because it covers every other answer: from here an existing table and an
  // unknown id give the same result.
  harness.tables->StartSoftTermination();
  for (const net::Guid& id : {table.TableID(), net::Guid::NewGuid()}) {
    EXPECT_EQ(harness.tables->CheckTable(id, "u1"), (Answer{TableJoinResult::ServerIsTerminating, TableGameMode::None}));
  }
}

TEST_F(TableAdmissionTest, TablesThatCannotOpenAreRefusedWithTheirReason) {
  struct Case {
    const char* name;
    std::function<void(TableSettings&)> change;
    const char* reason;
  };
  const net::Guid taken = table.TableID();
  // The defaults have four seats, so a total of 3 and a minimum of 5 each miss by one.
  const Case cases[] = {
      {"empty id", [](TableSettings& s) { s.id = net::Guid(); }, "the table id is empty"},
      {"open already", [taken](TableSettings& s) { s.id = taken; }, "is open already"},
      {"no template", [](TableSettings& s) { s.mode = TableGameMode::None; }, "no table template for mode None"},
      {"no seat", [](TableSettings& s) { s.maxPlayers = 0; }, "seat counts do not fit"},
      {"more seats than users", [](TableSettings& s) { s.maxTotalPlayers = 3; }, "seat counts do not fit"},
      {"minimum above seats", [](TableSettings& s) { s.minPlayers = 5; }, "seat counts do not fit"},
      {"negative timing", [](TableSettings& s) { s.maxInactiveTime = -1; }, "a timing is negative"},
      {"game refuses", [](TableSettings& s) { s.gameSettings = TestGameSettings{0, 10, 100}; }, "the minimum buy-in is below 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh settings for each row, with one value changed: a change carried over could answer for
    // a later row with the wrong reason.
    TableSettings settings = TableTestHarness::Settings();
    c.change(settings);
    const TablesManager::TableCreation created = harness.tables->CreateTable(settings);
    EXPECT_FALSE(created.table);
    // Looks for a part of the message, since some of the expected reasons are only its ending or
    // middle.
    EXPECT_NE(created.error.find(c.reason), std::string::npos) << created.error;
  }
  harness.Frame();
  // The one table and the one spawned object are the fixture's own: a refused table leaves neither
  // an entry nor an object behind, also after a frame has run.
  EXPECT_EQ(harness.tables->Tables().size(), 1u);
  EXPECT_EQ(harness.server().spawned().size(), 1u);
}

}  // namespace
}  // namespace tabletest
