/*
 * Checks host mode, in which a server and one of its clients live in the same process and share
 * networked objects instead of the client building replicas. SetUp starts from a server with one
 * ready remote client, joins the host client through ConnectHost and Ready, and pumps so the
 * handshake can finish. The tests then act on the server's object, pump again, and read the
 * journal or call list of that one object; the remote client's replica serves as the contrast.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "NetTestSupport.h"

namespace {

using nettest::TestPlayer;
using testing::ElementsAre;
using testing::IsEmpty;

constexpr net::AssetId kCounterAsset = 13;

// A hook that sets its own field.
class Counter final : public net::NetworkedComponent {
 public:
  Counter() {
    syncInterval = 0;
    SyncFields(count);
  }
  net::SyncField<int> count{0, &Counter::CountHook};
  std::vector<std::string> calls;

 private:
  void CountHook(int oldValue, int newValue) {
    calls.push_back(std::to_string(oldValue) + "->" + std::to_string(newValue));
    // The hook assigns its own field, which must not start the hook again or it would recurse
    // without end. From 0, setting 1 logs "0->1" and leaves 10; setting 2 then logs "10->2", since
    // 10 is what the hook had stored.
    count = newValue * 10;
  }
};

void BuildCounter(engine::GameObject& root) {
  root.AddComponent<net::NetworkObject>(kCounterAsset);
  root.AddComponent<Counter>();
}

// The fixture's server with a host client and one remote client, both ready.
class HostModeTest : public testing::Test {
 protected:
  void SetUp() override {
    fixture.ConnectReadyClients(1);
    fixture.client(0).RegisterTemplate(kCounterAsset, &BuildCounter);
    ASSERT_TRUE(host.ConnectHost(*fixture.server));
    ASSERT_TRUE(host.isConnected());
    ASSERT_TRUE(host.Ready());
    Pump();
  }
  // The host reads after the fixture in each round, so it sees what the server has just sent.
  // Repeating the round leaves time for a request, its answer and whatever the answer sets off.
  void Pump() {
    for (int i = 0; i < 3; ++i) {
      fixture.Pump();
      host.Poll();
    }
  }
  // Call this only while the host is connected: FindConnection returns null once it has left.
  net::ClientConnection& hostConnection() { return *fixture.server->FindConnection(net::NetworkServer::kHostConnectionId); }

  nettest::NetFixture fixture;
  net::NetworkClient host{nullptr};
};

TEST_F(HostModeTest, TheSetterRunsTheHookAtOnceOnlyForAnObjectTheProcessAlsoHasAsClient) {
  // In a match of its own, so that nobody sees it before it is handed over.
  engine::GameObject& player = fixture.NewPlayer(*net::Guid::Parse("cccccccc-0000-4000-8000-000000000003"));
  auto& shared = *player.GetComponent<TestPlayer>();
  shared.seat = 2;
  fixture.server->Spawn(player);
  // The object is spawned but not yet shared with the host, so this stores 4 silently. That 4 is
  // the old value the hook reports later in "derived.Seat(4,3)".
  shared.seat = 4;
  EXPECT_THAT(shared.journal, IsEmpty());  // a dedicated server's object: no hooks from the setter

  fixture.server->GivePlayerObject(hostConnection(), player);
  Pump();
  // The host client shares the object: no replica, no spawn hooks, its client start runs.
  EXPECT_EQ(host.FindSpawned(shared.netId()), player.GetComponent<net::NetworkObject>());
  EXPECT_TRUE(shared.isServer());
  EXPECT_TRUE(shared.isClient());
  EXPECT_TRUE(shared.isLocalPlayer());
  EXPECT_THAT(shared.journal, ElementsAre("StartClient", "StartLocalPlayer"));

  shared.seat = 3;
  EXPECT_THAT(shared.journal, ElementsAre("StartClient", "StartLocalPlayer", "derived.Seat(4,3)"));
  Pump();
  EXPECT_EQ(shared.journal.size(), 3u);  // nothing comes back to the host as state
}

TEST_F(HostModeTest, AHookThatSetsItsOwnFieldDoesNotRunAgain) {
  engine::GameObject& object = engine::Instantiate(&BuildCounter);
  fixture.server->Spawn(object);
  Pump();
  auto& counter = *object.GetComponent<Counter>();
  counter.count = 1;
  EXPECT_THAT(counter.calls, ElementsAre("0->1"));
  EXPECT_EQ(counter.count.value(), 10);
  Pump();
  // The replica logs a single change from 0 to 10: the 1 was replaced inside the hook before any
  // state went out.
  EXPECT_EQ(fixture.Replica<Counter>(0, object)->calls, std::vector<std::string>{"0->10"});
  counter.count = 2;
  EXPECT_THAT(counter.calls, ElementsAre("0->1", "10->2"));
}

TEST_F(HostModeTest, CallsBetweenTheHostClientAndItsServerTakeTheUsualPath) {
  engine::GameObject& player = fixture.NewPlayer();
  fixture.server->GivePlayerObject(hostConnection(), player);
  Pump();
  auto& shared = *player.GetComponent<TestPlayer>();
  EXPECT_TRUE(shared.JoinCmd(5));
  Pump();
  EXPECT_THAT(shared.received, ElementsAre("Join(5) from 0"));
  shared.received.clear();
  shared.NotifyRpc(1);
  Pump();
  EXPECT_THAT(shared.received, ElementsAre("Notify(1) score=0"));
  EXPECT_THAT(fixture.Replica<TestPlayer>(0, player)->received, ElementsAre("Notify(1) score=0"));
  EXPECT_EQ(host.time(), fixture.server->time());
}

TEST_F(HostModeTest, TheServerKeepsItsObjectsWhenTheHostClientLeavesAndStopsItWhenItGoes) {
  engine::GameObject& player = fixture.NewPlayer();
  fixture.server->GivePlayerObject(hostConnection(), player);
  Pump();
  auto& shared = *player.GetComponent<TestPlayer>();
  fixture.server->callbacks.onDisconnected = [](net::ClientConnection&) {};
  host.Disconnect();
  EXPECT_TRUE(player.IsAlive());
  EXPECT_FALSE(shared.isClient());
  EXPECT_EQ(fixture.server->FindConnection(net::NetworkServer::kHostConnectionId), nullptr);
  EXPECT_THAT(shared.journal, ElementsAre("StartClient", "StartLocalPlayer", "StopClient"));

  ASSERT_TRUE(host.ConnectHost(*fixture.server));
  host.Ready();
  Pump();
  EXPECT_TRUE(shared.isClient());
  fixture.server->Shutdown();
  EXPECT_FALSE(host.active());
  EXPECT_FALSE(player.IsAlive());
  // One stop comes from the host's Disconnect, the other from Shutdown. The journal is read after
  // its object stopped being alive, so nothing that frees the object may run before this line.
  EXPECT_EQ(std::count(shared.journal.begin(), shared.journal.end(), "StopClient"), 2);
}

}  // namespace
