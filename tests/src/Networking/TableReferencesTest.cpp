/*
 * Pins down how the process-wide references to a table and to the local player behave as networked
 * objects come and go. The fixture joins a bare server and client over an in-memory network, so a
 * spawned table reaches the client as a replica and becomes ClientInstance(). The remaining tests
 * run in TableTestHarness, where this process acts as the server: there the waiting handlers still
 * run, but no instance is set. A spawn shows on the client only after messages have been pumped,
 * which SpawnTable() does itself.
 */
#include <gtest/gtest.h>

#include "net/InMemoryClientTransport.h"
#include "net/InMemoryServerTransport.h"
#include "net/NetworkServer.h"
#include "support/TableTestHarness.h"

namespace tabletest {
namespace {

// A client-only process: the server here is not this process's active server.
class ClientInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(server.Listen("", 7000, error));
    // Registered before the connection is made, so the client can build its own table as soon as a
    // spawn arrives.
    client.RegisterTemplate(kTestTableAsset, &BuildTestTable);
    client.Connect("", 7000);
    Pump();
    ASSERT_TRUE(client.Ready());
    Pump();
  }
  void Pump() {
    // State sent by SendDirtyState() is read by the second client poll of the same round; the
    // extra rounds carry the answers that such messages cause.
    for (int round = 0; round < 3; ++round) {
      server.Poll();
      client.Poll();
      server.SendDirtyState();
      client.Poll();
    }
  }
  engine::GameObject& SpawnTable() {
    engine::GameObject& object = engine::Instantiate(&BuildTestTable);
    server.Spawn(object);
    Pump();
    return object;
  }

  engine::Runtime runtime;
  // Declared before both endpoints, whose transports are built on it, so it is also destroyed
  // after them.
  net::InMemoryNetwork network;
  net::NetworkServer server{std::make_unique<net::InMemoryServerTransport>(network)};
  net::NetworkClient client{std::make_unique<net::InMemoryClientTransport>(network)};
};

TEST_F(ClientInstanceTest, WaitingHandlersRunOnceAtTheStartAndLateOnesAtOnce) {
  int early = 0, removed = 0, late = 0;
  TableController::OnClientInstanceSet::Add([&] { ++early; });
  const engine::EventToken token = TableController::OnClientInstanceSet::Add([&] { ++removed; });
  TableController::OnClientInstanceSet::Remove(token);
  ASSERT_EQ(TableController::ClientInstance(), nullptr);

  engine::GameObject& first = SpawnTable();
  TableController* replica = TableController::ClientInstance();
  ASSERT_NE(replica, nullptr);
  EXPECT_EQ(replica->netId(), first.GetComponent<TestTableController>()->netId());
  EXPECT_EQ(early, 1);
  EXPECT_EQ(removed, 0);

  // With an instance already set, Add() runs the handler inside the call and returns token 0, as
  // nothing is left waiting that could be removed.
  EXPECT_EQ(TableController::OnClientInstanceSet::Add([&] { ++late; }), 0u);
  EXPECT_EQ(late, 1);
  SpawnTable();
  // The first table used up the queue, so a second one replaces the instance without calling these
  // handlers again.
  EXPECT_EQ(early, 1);
  EXPECT_EQ(late, 1);
  ASSERT_NE(TableController::ClientInstance(), replica);

  // The held instance reads as absent once its object is gone; new handlers wait again.
  engine::Destroy(TableController::ClientInstance()->gameObject());
  EXPECT_EQ(TableController::ClientInstance(), nullptr);
  int next = 0;
  TableController::OnClientInstanceSet::Add([&] { ++next; });
  EXPECT_EQ(next, 0);
  SpawnTable();
  EXPECT_EQ(next, 1);
  EXPECT_NE(TableController::ClientInstance(), nullptr);
}

TEST(ServerProcessReferencesTest, OnTheServerTheAnnouncementRunsTheQueueButSetsNoInstance) {
  TableTestHarness harness;
  TestTableController& table = harness.OpenTable();
  int calls = 0;
  TableController::OnClientInstanceSet::Add([&] { ++calls; });
  harness.Connect(TableTestHarness::User("alice"), table.TableID());
  // A handler in a server process therefore cannot count on ClientInstance() being non-null.
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(TableController::ClientInstance(), nullptr);
}

TEST(ServerProcessReferencesTest, LocalPlayerReadsAsAbsentOnceItsObjectIsGone) {
  TableTestHarness harness;
  TestTableController& table = harness.OpenTable();
  WireClient& alice = harness.Connect(TableTestHarness::User("alice"), table.TableID());
  ASSERT_NE(TablePlayer::LocalPlayer(), nullptr);
  EXPECT_EQ(TablePlayer::LocalPlayer(), alice.LocalPlayer());
  alice.client->Disconnect();
  // No pump comes before this check: the reference already reads as null when Disconnect()
  // returns.
  EXPECT_EQ(TablePlayer::LocalPlayer(), nullptr);
}

TEST(ServerProcessReferencesTest, TheTableCopesWithPlayerObjectsDestroyedBehindItsBack) {
  TableTestHarness harness;
  harness.backend->accounts["alice"] = harness.backend->accounts["bob"] = harness.backend->accounts["carol"] = 1000;
  TestTableController& table = harness.OpenTable();
  harness.SeatApproved(table, TableTestHarness::User("alice"), 0);
  harness.SeatApproved(table, TableTestHarness::User("bob"), 1);
  harness.SeatApproved(table, TableTestHarness::User("carol"), 2);
  ASSERT_TRUE(harness.RunUntilPlaying(table));

  // A parked player's object and a listed player's object both disappear.
  table.RemoveAndDisconnectUserServer("bob", DisconnectReason::ManualDisconnect);
  engine::Destroy(harness.Player(table, "carol")->gameObject());
  // The lookup fails at once; after the next frame her user entry and her active game are gone
  // too.
  ASSERT_EQ(table.FindPlayer("carol"), nullptr);
  harness.Frame();
  EXPECT_FALSE(table.HasUser("carol"));
  EXPECT_EQ(harness.backend->activeGames["carol"], std::nullopt);

  table.StopGame();
  harness.Frame();
  EXPECT_EQ(table.UsersList(), std::vector<std::string>{"alice"});
  // Bob and Carol both end at the 1000 they started with, so neither buy-in nor stake is lost or
  // paid twice.
  EXPECT_EQ(harness.backend->accounts["bob"], 1000);
  // Carol's table money came back as her object went, her stake by id once the game stopped.
  EXPECT_EQ(harness.backend->accounts["carol"], 1000);
}

}  // namespace
}  // namespace tabletest
