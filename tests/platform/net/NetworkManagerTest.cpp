/*
 * Tests the network manager's life cycle: starting, stopping, hosting and destruction, and the
 * callbacks run along the way. Two managers, one used as server and one as client, share a single
 * process, runtime and in-memory network. Stepping the frame loop moves their messages, so a test
 * starts the managers, runs some frames and then compares each manager's journal with the expected
 * order of callbacks.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "NetTestSupport.h"
#include "engine/Log.h"
#include "net/CallGuards.h"
#include "net/NetworkManager.h"
#include "net/NetworkClock.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Records every callback, then runs the package's own behaviour (unless keepPlayers says the
// disconnect callback must not).
class RecordingManager final : public net::NetworkManager {
 public:
  // Callbacks in the order they ran; server lines end in the connection id, so a test can compare
  // the whole sequence at once.
  std::vector<std::string> journal;
  // Must be set before the client goes away, since it is read when the disconnect callback runs.
  bool keepPlayers = false;

 protected:
  void OnServerConnect(net::ClientConnection& c) override { Note("ServerConnect", c); }
  void OnServerDisconnect(net::ClientConnection& c) override {
    // The line is written before the base behaviour runs, so callbacks which that behaviour
    // triggers come after it in the journal.
    Note("ServerDisconnect", c);
    if (!keepPlayers) NetworkManager::OnServerDisconnect(c);
  }
  void OnServerReady(net::ClientConnection& c) override {
    Note("ServerReady", c);
    NetworkManager::OnServerReady(c);
  }
  void OnServerPlayerRequested(net::ClientConnection& c) override {
    Note("ServerAddPlayer", c);
    NetworkManager::OnServerPlayerRequested(c);
  }
  void OnClientConnect() override {
    journal.push_back("ClientConnect");
    NetworkManager::OnClientConnect();
  }
  void OnClientDisconnect() override { journal.push_back("ClientDisconnect"); }
  void OnStartServer() override { journal.push_back("StartServer"); }
  void OnStopServer() override { journal.push_back("StopServer"); }
  // Besides the call itself, this records whether the manager's client was already the active one
  // when the callback ran.
  void OnStartClient() override { journal.push_back(std::string("StartClient active=") + (net::NetworkClient::Active() == client() ? "yes" : "no")); }
  void OnStopClient() override { journal.push_back("StopClient"); }

 private:
  void Note(const char* what, const net::ClientConnection& c) { journal.push_back(std::string(what) + " " + std::to_string(c.connectionId())); }
};

class NetworkManagerTest : public testing::Test {
 protected:
  // Each factory builds a new transport on the fixture's one network, which is how two separate
  // managers reach each other. The player template is registered on both, since the server
  // instantiates from it and the client builds its replica from it.
  RecordingManager& MakeManager(const char* name) {
    auto& manager = engine::CreateGameObject(name).AddComponent<RecordingManager>();
    manager.serverTransportFactory = [this] { return std::make_unique<net::InMemoryServerTransport>(network); };
    manager.clientTransportFactory = [this] { return std::make_unique<net::InMemoryClientTransport>(network); };
    manager.RegisterTemplate(nettest::kPlayerAsset, &nettest::BuildPlayer);
    return manager;
  }
  void Frames(int count) { driver.StepFrames(count); }

  // The network outlives the runtime, whose teardown stops the managers' transports.
  net::InMemoryNetwork network;
  engine::Runtime runtime;
  engine::ManualDriver driver{runtime, 0.1};
  // Members initialize in declaration order, so the network and the runtime exist before
  // MakeManager creates objects and captures the fixture. These are only references; the
  // components belong to their game objects.
  RecordingManager& serverManager = MakeManager("ServerManager");
  RecordingManager& clientManager = MakeManager("ClientManager");
};

TEST_F(NetworkManagerTest, TheCallbacksFollowAConnectionThroughItsLife) {
  engine::LogCapture log;
  ASSERT_TRUE(serverManager.StartServer());
  EXPECT_EQ(net::NetworkServer::Active(), serverManager.server());
  ASSERT_TRUE(clientManager.StartClient());
  EXPECT_EQ(net::NetworkClient::Active(), clientManager.client());
  // Connecting, becoming ready and asking for a player take several messages back and forth, so a
  // few frames must pass before the journals are complete.
  Frames(4);
  // The client's own behaviour on connecting declares it ready and asks for a player, which the
  // server's own behaviour refuses.
  EXPECT_THAT(serverManager.journal, ElementsAre("StartServer", "ServerConnect 1", "ServerReady 1", "ServerAddPlayer 1"));
  EXPECT_THAT(clientManager.journal, ElementsAre("StartClient active=yes", "ClientConnect"));
  EXPECT_TRUE(serverManager.server()->FindConnection(1)->isReady());
  EXPECT_TRUE(log.Contains("players are created by the server only", engine::LogLevel::Warning));

  // Stopping the client runs its callbacks inside the call; the server hears of it next frame.
  clientManager.StopClient();
  EXPECT_THAT(clientManager.journal, ElementsAre("StartClient active=yes", "ClientConnect", "ClientDisconnect", "StopClient"));
  EXPECT_EQ(net::NetworkClient::Active(), nullptr);
  EXPECT_EQ(clientManager.client(), nullptr);
  Frames(1);
  EXPECT_EQ(serverManager.journal.back(), "ServerDisconnect 1");

  // Stopping the server also runs its callback inside the call, so no frame is needed before the
  // checks.
  serverManager.StopServer();
  EXPECT_EQ(serverManager.journal.back(), "StopServer");
  EXPECT_EQ(net::NetworkServer::Active(), nullptr);
}

TEST_F(NetworkManagerTest, AManagerThatKeepsPlayersLeavesThemAliveAndOwnerless) {
  // With the flag set, the override skips the base disconnect behaviour, which would destroy the
  // player object.
  serverManager.keepPlayers = true;
  serverManager.StartServer();
  clientManager.StartClient();
  Frames(4);
  net::NetworkServer& server = *serverManager.server();
  engine::GameObject* player = serverManager.Instantiate(nettest::kPlayerAsset);
  ASSERT_NE(player, nullptr);
  server.GivePlayerObject(*server.FindConnection(1), *player);
  Frames(2);
  // Proves that the client really owned the player before it leaves; otherwise the ownerless check
  // at the end would pass without testing anything.
  ASSERT_NE(clientManager.client()->localPlayer(), nullptr);

  clientManager.StopClient();
  Frames(1);
  EXPECT_TRUE(player->IsAlive());
  // Being alive is not enough: the object must also still be spawned under its net id, so that it
  // could be given to another connection.
  EXPECT_NE(server.FindSpawned(player->GetComponent<net::NetworkObject>()->netId()), nullptr);
  EXPECT_EQ(player->GetComponent<net::NetworkObject>()->ownerConnection(), nullptr);
}

TEST_F(NetworkManagerTest, TheFrameLoopDeliversStateAndTheClockFollowsTheServer) {
  serverManager.StartServer();
  clientManager.StartClient();
  Frames(4);
  net::NetworkServer& server = *serverManager.server();
  engine::GameObject* player = serverManager.Instantiate(nettest::kPlayerAsset);
  server.GivePlayerObject(*server.FindConnection(1), *player);
  // Changed on the server object only; the frames that follow have to carry the value to the
  // replica without any explicit poll or send.
  player->GetComponent<nettest::TestPlayer>()->score = 3;
  Frames(2);
  auto* replica = clientManager.client()->localPlayer()->GetComponent<nettest::TestPlayer>();
  EXPECT_EQ(replica->score.value(), 3);
  // The process has both an active server and an active client here: the server's clock wins.
  EXPECT_EQ(net::NetworkClock::time(), server.time());
}

TEST_F(NetworkManagerTest, TheServerOnlyGuardWarnsOutsideAnActiveServer) {
  engine::LogCapture log;
  // No manager has been started yet, so the guard returns false and names the function it was
  // given in the warning.
  EXPECT_FALSE(net::CallGuards::ServerActive("System.Void TablePlayer::LeaveTableServer()"));
  EXPECT_TRUE(log.Contains("[Server] function 'System.Void TablePlayer::LeaveTableServer()' called when server was not active",
                           engine::LogLevel::Warning));
  serverManager.StartServer();
  // Drops the first warning and whatever starting the server logged, so the empty log below speaks
  // for the second guard call alone.
  log.Clear();
  EXPECT_TRUE(net::CallGuards::ServerActive("System.Void TablePlayer::LeaveTableServer()"));
  EXPECT_THAT(log.entries(), IsEmpty());
}

TEST_F(NetworkManagerTest, AClientThatCannotConnectStops) {
  // No server was started on this network, so the attempt fails. The client then stops by itself:
  // the test never calls StopClient, yet its callback is recorded, and ClientConnect never
  // appears.
  clientManager.StartClient();
  Frames(2);
  EXPECT_THAT(clientManager.journal, ElementsAre("StartClient active=yes", "ClientDisconnect", "StopClient"));
  EXPECT_FALSE(clientManager.isNetworkActive());
}

TEST_F(NetworkManagerTest, AHostRunsTheServerAndAClientThatSharesItsObjects) {
  ASSERT_TRUE(serverManager.StartHost());
  Frames(2);
  ASSERT_NE(serverManager.client(), nullptr);
  EXPECT_TRUE(serverManager.client()->isHost());
  EXPECT_EQ(net::NetworkClient::Active(), serverManager.client());
  // One journal holds both sides here because a single manager plays both roles. The host's own
  // client has connection id 0, while the remote client in the first test got 1. The client is
  // started before the server reports its connection.
  EXPECT_THAT(serverManager.journal,
              ElementsAre("StartServer", "StartClient active=yes", "ServerConnect 0", "ClientConnect", "ServerReady 0", "ServerAddPlayer 0"));
  // One call takes down both halves, and the pointers are already null when it returns.
  serverManager.StopHost();
  EXPECT_EQ(serverManager.server(), nullptr);
  EXPECT_EQ(serverManager.client(), nullptr);
  EXPECT_EQ(net::NetworkServer::Active(), nullptr);
}

TEST_F(NetworkManagerTest, DestroyingTheManagerStopsWhatItStarted) {
  serverManager.StartServer();
  clientManager.StartClient();
  Frames(4);
  // The client's manager goes first, then the server's. No frame is stepped before the checks, so
  // destroying the object must itself stop the network side and clear the active pointers.
  engine::Destroy(clientManager.gameObject());
  engine::Destroy(serverManager.gameObject());
  EXPECT_EQ(net::NetworkServer::Active(), nullptr);
  EXPECT_EQ(net::NetworkClient::Active(), nullptr);
}

}  // namespace
