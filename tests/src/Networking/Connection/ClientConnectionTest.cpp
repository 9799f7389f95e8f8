// The client's side of a table connection as the client builds it (the network scene with its
// network manager, authenticator and table scene loader, signed in through the backend) against
// a package server of the test that answers the handshake by hand.
#include <gtest/gtest.h>

#include <functional>

#include "ClientScenes.h"
#include "Client/DisconnectReasonPopup.h"
#include "ConnectionTestSupport.h"
#include "Networking/ClientSceneLoader.h"
#include "Networking/NetworkMessages.h"
#include "engine/Scene.h"
#include "net/InMemoryServerTransport.h"

namespace connectiontest {
namespace {

using engine::LogLevel;

// Drives the client's scenes against a hand-written server on the in-memory network and checks
// which scene, stored disconnect reason and popup each answer leads to. SetUp brings the client to
// a signed-in state; Join publishes the connection arguments and loads the network scene; the
// server's handler then records the request and runs whatever answer the test has set, so a test
// that connects sets it before Join. RunUntilOffline has to succeed before ExpectPopupShows, which
// reads the offline scene. Outcomes are read from static fields, the captured log and the server's
// counters.
class ClientConnectionTest : public ConnectionTest {
 protected:
  void SetUp() override {
    // The base opens the backends that CreateUser and the sign-in below use, so it runs first.
    ConnectionTest::SetUp();
    userId = CreateUser(kEmail);
    server = std::make_unique<net::NetworkServer>(std::make_unique<net::InMemoryServerTransport>(network));
    std::string error;
    ASSERT_TRUE(server->Listen("localhost", kPort, error)) << error;
    // Step polls the servers in this list; without the entry no request would be read.
    polledServers.push_back(server.get());
    // The handler looks up answer when a request arrives, so a test can replace it after SetUp.
    server->RegisterHandler<AuthRequestMessage>(
        [this](net::ClientConnection& conn, const AuthRequestMessage& request) {
          requests.push_back(request);
          answer(conn);
        },
        false);
    // Whether the table scene exists is sampled as the ready message arrives. A check made later
    // in the test could not tell if the scene came before or after it.
    server->callbacks.onReady = [this](net::ClientConnection& conn) {
      ++readyCount;
      tableSceneAtReady = Scene(ClientScenes::kTableScene) != nullptr;
      server->SetClientReady(conn);
    };

    FirebaseIntegration::UseBackend(client);
    ClientScenes::Settings settings;
    // The factory ignores the arguments and opens a transport on the shared in-memory network, so
    // no real socket is involved.
    settings.tableTransport = [this](const ClientConnectionArgs&) { return std::make_unique<net::InMemoryClientTransport>(network); };
    ClientScenes::Register(runtime.scenes(), std::move(settings));
    for (const char* extra : {"SceneA", "SceneB"}) runtime.scenes().Register(extra, [](engine::Scene&) {});
    // The startup scene has to finish initializing the integration before Auth() is used, and the
    // user has to be present before a test joins, hence the two waits.
    runtime.scenes().LoadScene(ClientScenes::kStartupScene);
    ASSERT_TRUE(RunUntil([] { return FirebaseIntegration::IsInitialized(); }));
    const auto signedIn = FirebaseIntegration::Auth()->SignIn(kEmail, kPassword);
    ASSERT_TRUE(RunUntil([&] { return signedIn.IsCompleted() && FirebaseIntegration::User() != nullptr; })) << signedIn.Error();
  }
  void TearDown() override {
    // The base destroys the scenes, and with them the client's transports, while the server still
    // exists; the server goes afterwards.
    ConnectionTest::TearDown();
    server.reset();
  }

  engine::Scene* Scene(const char* name) { return runtime.scenes().GetSceneByName(name); }
  void Answer(AuthResponseMessage response) {
    // The response is captured by value because the stored function runs long after this call has
    // returned.
    answer = [response](net::ClientConnection& conn) { conn.Send(response); };
  }
  // The default argument is built anew for each call, so joins do not share an arguments object.
  // Its last value is the certificate fingerprint, without which the client refuses to start.
  void Join(std::shared_ptr<ClientConnectionArgs> args = std::make_shared<ClientConnectionArgs>(kTableId, "localhost", kPort, "ab12")) {
    ClientConnectionArgs::current = std::move(args);
    runtime.scenes().LoadScene(ClientScenes::kNetworkScene);
    ASSERT_TRUE(RunUntil([this] { return Scene(ClientScenes::kNetworkScene) != nullptr; }));
  }
  // The network scene has given way to the offline scene.
  bool RunUntilOffline() {
    // Both conditions are needed: the network scene may be gone before the offline scene is there.
    return RunUntil([this] { return Scene(ClientScenes::kNetworkScene) == nullptr && Scene(ClientScenes::kOfflineScene) != nullptr; });
  }
  // The offline scene's disconnect popup shows the reason's text (Silent: it shows nothing).
  void ExpectPopupShows(DisconnectReason reason) {
    auto* popup = Scene(ClientScenes::kOfflineScene)->FindComponent<DisconnectReasonPopup>();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->modalWindow->isOn(), reason != DisconnectReason::Silent);
    EXPECT_EQ(StaticLinkingFields::disconnectReasonIsOnScreen, reason != DisconnectReason::Silent);
    if (reason != DisconnectReason::Silent) {
      EXPECT_EQ(popup->reasonText->text(), popup->MessageFor(reason));
    }
    EXPECT_EQ(StaticLinkingFields::disconnectReason, DisconnectReason::Silent);  // shown once
  }
  // Dereferences the scene and the component unchecked, so the network scene must be loaded when
  // this is called.
  ClientSceneLoader& Loader() { return *Scene(ClientScenes::kNetworkScene)->FindComponent<ClientSceneLoader>(); }

  static constexpr const char* kEmail = "zoriana@example.test";
  std::string userId;
  std::unique_ptr<net::NetworkServer> server;
  // Until a test sets an answer, a request is recorded but left without a reply.
  std::function<void(net::ClientConnection&)> answer = [](net::ClientConnection&) {};
  std::vector<AuthRequestMessage> requests;
  int readyCount = 0;
  bool tableSceneAtReady = false;
};

TEST_F(ClientConnectionTest, ASuccessfulHandshakeLoadsTheTableSceneThenReadiesAndAServerDisconnectEndsOffline) {
  Answer({true, DisconnectReason::Silent, TableGameMode::Poker21});
  Join();
  ASSERT_TRUE(RunUntil([this] { return readyCount == 1; }));
  EXPECT_TRUE(tableSceneAtReady);
  EXPECT_TRUE(StaticLinkingFields::networkingWasLoadedAtLeastOnce);
  EXPECT_TRUE(StaticLinkingFields::connectionWasSuccessful);
  for (const char* line : {"Connecting to table: 0f8fad5b-d9cb-469f-a165-70867728950e", "Server IP: localhost", "Server Port: 7777"}) {
    EXPECT_TRUE(log.Contains(line, LogLevel::Info)) << line;
  }

  // The request proves the user with a fresh token and claims nothing else.
  ASSERT_EQ(requests.size(), 1u);
  const AuthRequestMessage& request = requests[0];
  EXPECT_EQ(request.tableID, kTableId);
  EXPECT_EQ(request.nickname, std::nullopt);
  EXPECT_EQ(request.avatarId, 0);
  EXPECT_EQ(request.testCode, std::nullopt);
  // A missing token becomes an empty string, so it shows up as a failed verification and not as an
  // exception from the optional.
  const auto claims = Await(service->admin().VerifyIdToken(request.idToken.value_or("")));
  ASSERT_TRUE(claims.IsCompletedSuccessfully()) << claims.Error();
  EXPECT_EQ(claims.Result().userId, userId);

  // The server sends the message but does not close the connection itself, so going offline is the
  // client's own reaction to it.
  server->SendToAll(DisconnectMessage{DisconnectReason::Inactivity});
  ASSERT_TRUE(RunUntilOffline());
  ExpectPopupShows(DisconnectReason::Inactivity);
  EXPECT_EQ(Scene(ClientScenes::kTableScene), nullptr);
  EXPECT_EQ(net::NetworkClient::Active(), nullptr);
}

TEST_F(ClientConnectionTest, EachRefusingAnswerStoresItsReasonRejectsAndEndsOfflineWithoutATableScene) {
  struct Case {
    AuthResponseMessage response;
    DisconnectReason stored;
    const char* errorLine;
  };
  // The first case is an acceptance without a mode, which the client itself turns into
  // ClientReject. The third is a refusal that carries a playable mode; the refusal still wins.
  const std::vector<Case> cases{
      {{true, DisconnectReason::Silent, TableGameMode::None}, DisconnectReason::ClientReject, "Game mode is not received during authentication"},
      {{false, DisconnectReason::Banned, TableGameMode::None}, DisconnectReason::Banned, nullptr},
      {{false, DisconnectReason::InvalidCredentials, TableGameMode::Poker36}, DisconnectReason::InvalidCredentials, nullptr},
      // A mode the client has no scene for: it disconnects and leaves the stored reason alone.
      {{true, DisconnectReason::Silent, static_cast<TableGameMode>(3)}, DisconnectReason::Silent, "Unknown game mode: 3. Disconnecting..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.stored));
    StaticLinkingFields::disconnectReason = DisconnectReason::Silent;
    // The log is emptied for each case so that an earlier case's error line cannot satisfy this
    // one.
    log.Clear();
    Answer(c.response);
    Join();
    ASSERT_TRUE(RunUntilOffline());
    ExpectPopupShows(c.stored);
    StaticLinkingFields::disconnectReasonIsOnScreen = false;
    if (c.errorLine != nullptr) {
      EXPECT_TRUE(log.Contains(c.errorLine, LogLevel::Error));
    }
    EXPECT_FALSE(StaticLinkingFields::connectionWasSuccessful);
    EXPECT_EQ(Scene(ClientScenes::kTableScene), nullptr);
  }
  EXPECT_EQ(readyCount, 0);
}

TEST_F(ClientConnectionTest, WithoutConnectionArgumentsOrACertificatePinNothingConnects) {
  struct Case {
    std::shared_ptr<ClientConnectionArgs> args;
    const char* errorLine;
  };
  const std::vector<Case> cases{
      {nullptr, "ClientConnectionArgs.current is null. Can't start client"},
      {std::make_shared<ClientConnectionArgs>(kTableId, "localhost", kPort), "has no server certificate fingerprint"},
  };
  for (const Case& c : cases) {
    // Preset to true, so the false expected below shows that this attempt cleared it.
    StaticLinkingFields::connectionWasSuccessful = true;
    Join(c.args);
    // Nothing happening cannot be waited for, so a fixed stretch is run: 0.2 seconds is 12 frames
    // of 1/60.
    RunFor(0.2);
    EXPECT_TRUE(log.Contains(c.errorLine, LogLevel::Error)) << c.errorLine;
    EXPECT_TRUE(StaticLinkingFields::networkingWasLoadedAtLeastOnce);
    EXPECT_FALSE(StaticLinkingFields::connectionWasSuccessful);
    EXPECT_TRUE(server->connections().empty());
    EXPECT_EQ(net::NetworkClient::Active(), nullptr);
  }
}

TEST_F(ClientConnectionTest, AConnectionDroppedWhileTheTableSceneLoadsEndsOfflineAndTheLateSceneIsUnloaded) {
  // The acceptance and the disconnect leave back to back, so the drop reaches the client while the
  // accepted table scene is still loading.
  answer = [](net::ClientConnection& conn) {
    conn.Send(AuthResponseMessage{true, DisconnectReason::Silent, TableGameMode::Poker36});
    conn.Disconnect();
  };
  Join();
  ASSERT_TRUE(RunUntilOffline());
  // The log shows the path taken: the scene did finish loading, but was unloaded without being
  // activated.
  EXPECT_TRUE(log.Contains("Scene PokerClient loaded", LogLevel::Info));
  EXPECT_TRUE(log.Contains("Unloading scene PokerClient", LogLevel::Info));
  EXPECT_FALSE(log.Contains("Activating scene PokerClient"));
  EXPECT_EQ(Scene(ClientScenes::kTableScene), nullptr);
  EXPECT_EQ(readyCount, 0);
}

TEST_F(ClientConnectionTest, ANewerLoadReplacesAPendingOneAndUnloadingTwiceUnloadsOnce) {
  Answer({true, DisconnectReason::Silent, TableGameMode::Poker36});
  Join();
  ASSERT_TRUE(RunUntil([this] { return readyCount == 1; }));
  ClientSceneLoader& loader = Loader();
  int announced = 0;
  // Subscribed once the table scene is in place, so its announcement is not counted and the
  // expected 1 belongs to SceneB.
  loader.onSceneLoaded.Add([&] { ++announced; });
  std::vector<std::string> unloaded;
  runtime.scenes().sceneUnloaded.Add([&](const std::string& name) { unloaded.push_back(name); });

  // No frame runs between the two calls, so SceneA is still pending when SceneB replaces it.
  loader.LoadScene(std::string("SceneA"));
  loader.LoadScene(std::string("SceneB"));
  ASSERT_TRUE(RunUntil([this] { return Scene("SceneB") != nullptr && Scene("SceneA") == nullptr; }));
  RunFor(0.1);
  EXPECT_EQ(announced, 1);
  EXPECT_TRUE(log.Contains("Unloading scene SceneA", LogLevel::Info));
  EXPECT_EQ(readyCount, 1);  // already ready: the second announcement readies nothing

  // The second call also comes before any frame, while the first unload may still be under way;
  // the count of unload events shows that it adds none.
  loader.UnloadActiveScene();
  loader.UnloadActiveScene();
  RunFor(0.1);
  EXPECT_EQ(loader.activeSceneName(), std::nullopt);
  EXPECT_EQ(std::count(unloaded.begin(), unloaded.end(), "SceneB"), 1);
  EXPECT_EQ(Scene("SceneB"), nullptr);
}

}  // namespace
}  // namespace connectiontest
