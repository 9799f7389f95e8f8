// The server half of the handshake with the real backend, tables manager and network manager
// (server role) over the in-memory network; the clients are package clients sending raw
// requests.
#include <gtest/gtest.h>

#include <functional>

#include "ConnectionTestSupport.h"
#include "Networking/BackendTableWrites.h"
#include "Networking/FirebaseAuthenticator.h"
#include "Networking/NetworkMessages.h"
#include "Networking/TablePlayer.h"
#include "Networking/TablesManager.h"
#include "Networking/TablesNetworkManager.h"
#include "engine/Scene.h"
#include "net/InMemoryServerTransport.h"
#include "support/TestGameSettings.h"
#include "support/TestTableController.h"
#include "support/TestTablePlayer.h"

namespace connectiontest {
namespace {

// Runs the authenticator, tables manager and network manager as a server and checks what raw
// handshake requests lead to. SetUp wires the components and steps one frame to start the server;
// OpenTable creates the table the requests name; Connect yields a Peer holding both ends of one
// connection; Ask sends a request and waits for its answer. An accepted connection carries
// authentication data and is pending at the tables manager until the client sends ready, when the
// user joins the table. Peers are connected one after another, since Connect recognizes its
// connection by the growing count.
class ServerHandshakeTest : public ConnectionTest {
 protected:
  void SetUp() override {
    ConnectionTest::SetUp();
    engine::GameObject& root = engine::CreateGameObject("NetworkManager");
    tables = &root.AddComponent<TablesManager>();
    authenticator = &root.AddComponent<FirebaseAuthenticator>();
    // The fixture's unique_ptr owns the service, so this shared_ptr has a deleter that does
    // nothing; a normal one would delete the service twice. It also does not keep the service
    // alive, so the components must not use it after the fixture is gone.
    authenticator->serviceBackend = std::shared_ptr<backend::Backend>(service.get(), [](backend::Backend*) {});
    tables->SetBackendWrites(std::make_shared<BackendTableWrites>(authenticator->serviceBackend));
    manager = &root.AddComponent<TablesNetworkManager>();
    // Role, references, port and transport factory are all set before the first Step, because that
    // frame starts the server with them.
    manager->role = TablesNetworkManager::Role::Server;
    manager->tablesManager = tables;
    manager->authenticator = authenticator;
    manager->port = kPort;
    manager->serverTransportFactory = [this] { return std::make_unique<net::InMemoryServerTransport>(network); };
    // Tables of this mode are built by BuildTestTable, which is what the cast in OpenTable relies
    // on.
    tables->RegisterTableTemplate(TableGameMode::Poker36, tabletest::kTestTableAsset, &tabletest::BuildTestTable);
    Step();  // the manager starts the server
    ASSERT_NE(manager->server(), nullptr);
  }

  tabletest::TestTableController& OpenTable(int maxTotalPlayers = 6) {
    TableSettings settings;
    settings.id = *net::Guid::Parse(kTableId);
    settings.mode = TableGameMode::Poker36;
    settings.name = "T";
    settings.maxTotalPlayers = maxTotalPlayers;
    // The limits are lowered in this order because minPlayers is clamped to the already clamped
    // maxPlayers. With maxTotalPlayers 1, maxPlayers becomes at most 1 and then minPlayers at most
    // 1, so the three stay consistent.
    settings.maxPlayers = std::min(settings.maxPlayers, maxTotalPlayers);
    settings.minPlayers = std::min(settings.minPlayers, settings.maxPlayers);
    settings.terminationTime = std::chrono::system_clock::now() + std::chrono::hours(24);
    settings.gameSettings = TestGameSettings{};
    const auto created = tables->CreateTable(settings);
    // A gtest ASSERT needs a function returning void, so a failed creation is thrown to end the
    // test.
    if (!created.table) throw std::runtime_error(created.error);
    return *static_cast<tabletest::TestTableController*>(created.table.get());
  }

  // A connected wire client with the answers it received and its connection on the server.
  struct Peer {
    net::NetworkClient* client = nullptr;
    // Shared with the client's message handler, so answers still have somewhere to go when the
    // Peer has been copied or has left its scope while the wire client lives on.
    std::shared_ptr<std::vector<AuthResponseMessage>> responses = std::make_shared<std::vector<AuthResponseMessage>>();
    // Holding the connection lets a test inspect its state after the server has closed it.
    std::shared_ptr<net::ClientConnection> onServer;
  };
  Peer Connect() {
    Peer peer;
    peer.client = &AddWireClient();
    // Once its user is seated, the client can be sent the table and player objects; the templates
    // let it build them.
    peer.client->RegisterTemplate(tabletest::kTestTableAsset, &tabletest::BuildTestTable);
    peer.client->RegisterTemplate(tabletest::kTestPlayerAsset, &tabletest::BuildTestPlayer);
    peer.client->RegisterHandler<AuthResponseMessage>([responses = peer.responses](const AuthResponseMessage& m) { responses->push_back(m); },
                                                      false);
    // The count is taken before connecting, and the wait ends when it has grown. If another
    // connection closed meanwhile, the count might not rise and the wait would run into its limit.
    const std::size_t before = manager->server()->connections().size();
    peer.client->Connect("localhost", kPort);
    EXPECT_TRUE(RunUntil([&] { return peer.client->isConnected() && manager->server()->connections().size() > before; }));
    // Takes the entry with the highest key as the new connection, which relies on later
    // connections getting higher keys.
    peer.onServer = manager->server()->connections().rbegin()->second;
    return peer;
  }
  static AuthRequestMessage Request(const std::string& token, const std::string& tableId = kTableId) {
    AuthRequestMessage request;
    request.idToken = token;
    request.tableID = tableId;
    return request;
  }
  // Sends the request and waits for the answer.
  std::optional<AuthResponseMessage> Ask(Peer& peer, const AuthRequestMessage& request) {
    // Earlier answers are counted first so that an old one is not taken for the reply. The result
    // is nullopt if the client goes inactive or the time limit passes without a new answer; an
    // answer that arrives together with the closing is still returned.
    const std::size_t before = peer.responses->size();
    peer.client->Send(request);
    if (!RunUntil([&] { return peer.responses->size() > before || !peer.client->active(); })) return std::nullopt;
    if (peer.responses->size() == before) return std::nullopt;
    return peer.responses->back();
  }

  TablesManager* tables = nullptr;
  FirebaseAuthenticator* authenticator = nullptr;
  TablesNetworkManager* manager = nullptr;
};

TEST_F(ServerHandshakeTest, AdmitsWithTheStoredProfileNotTheRequestAndTheUserOutlivesHisConnection) {
  tabletest::TestTableController& table = OpenTable();
  const std::string userId = CreateUser("zoriana@example.test");
  UpdateState(userId, "editable", {{"nickname", "Зоряна"}, {"avatar", 4}});
  UpdateState(userId, "readonly", {{"isChatBlocked", true}, {"balance", 750}});
  Peer peer = Connect();
  AuthRequestMessage request = Request(TokenOf("zoriana@example.test"));
  // These values differ from the stored profile, so the comparison below would reveal any that was
  // taken over: the nickname stays Зоряна, the avatar 4 and not 99.
  request.nickname = "Hacker";
  request.avatarId = 99;
  request.testCode = "let-me-in";

  const auto response = Ask(peer, request);
  ASSERT_TRUE(response);
  EXPECT_EQ(*response, (AuthResponseMessage{true, DisconnectReason::Silent, TableGameMode::Poker36}));
  EXPECT_TRUE(peer.onServer->isAuthenticated());
  const auto* data = peer.onServer->AuthenticationDataAs<AuthenticationData>();
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(*data, (AuthenticationData{userId, "Зоряна", 4, 750, false, true}));
  EXPECT_TRUE(tables->IsPendingPlayerConnection(*peer.onServer));

  // Ready: the tables manager admits him; the network manager then keeps his player object
  // when the connection drops.
  ASSERT_TRUE(peer.client->Ready());
  ASSERT_TRUE(RunUntil([&] { return table.HasUser(userId); }));
  EXPECT_FALSE(tables->IsPendingPlayerConnection(*peer.onServer));
  peer.client->Disconnect();
  ASSERT_TRUE(RunUntil([&] { return !peer.onServer->isConnected(); }));
  // Twelve more frames give the server time to remove the player if the disconnect were to do so;
  // the checks below then find him still seated, inactive and off game.
  RunFor(0.2);
  TablePlayer* player = table.FindPlayer(userId);
  ASSERT_NE(player, nullptr);
  EXPECT_FALSE(player->isConnectionActive);
  EXPECT_TRUE(player->isOffGame);
}

TEST_F(ServerHandshakeTest, EachRefusalAnswersItsReasonAndClosesTheConnectionOneSecondLater) {
  tabletest::TestTableController& table = OpenTable(/*maxTotalPlayers=*/1);
  const std::string sitting = CreateUser("sitting@example.test");
  const std::string userId = CreateUser("zoriana@example.test");
  {  // The table's one place is taken.
    // The Peer goes out of scope, but its client stays in wireClients and connected, so the place
    // remains taken for all the cases.
    Peer first = Connect();
    ASSERT_TRUE(Ask(first, Request(TokenOf("sitting@example.test"))));
    first.client->Ready();
    ASSERT_TRUE(RunUntil([&] { return table.HasUser(sitting); }));
  }
  // Makes a new token at each call. That matters after the expired case, which moves the clock two
  // hours on: a token made earlier would have run out for the later cases too.
  const auto token = [this] { return TokenOf("zoriana@example.test"); };
  struct Case {
    const char* name;
    std::function<AuthRequestMessage()> request;
    DisconnectReason reason;
    std::function<void()> before = [] {};
  };
  // The order counts. The ban stays on the user once written, so it comes last. Its request equals
  // the full-table one and the table is still full, yet the answer is Banned, which shows that the
  // ban takes precedence over the missing place.
  const std::vector<Case> cases{
      {"table id that is no GUID", [&] { return Request(token(), "table-1"); }, DisconnectReason::TableNotFound},
      {"unknown table", [&] { return Request(token(), "5d0c1f1e-0000-4000-8000-000000000001"); }, DisconnectReason::TableNotFound},
      {"no token", [&] { return Request(""); }, DisconnectReason::InvalidCredentials},
      {"forged token", [&] { return Request(Forge(token())); }, DisconnectReason::InvalidCredentials},
      {"expired token",
       [&] {
         AuthRequestMessage request = Request(token());
         // The token is made before the clock moves; it is valid for one hour, so two hours later
         // it has expired.
         clock.Advance(std::chrono::hours(2));
         return request;
       },
       DisconnectReason::InvalidCredentials},
      {"full table", [&] { return Request(token()); }, DisconnectReason::TableIsFull},
      {"banned user", [&] { return Request(token()); }, DisconnectReason::Banned,
       [&] { UpdateState(userId, "readonly", {{"isBanned", true}}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.before();
    Peer peer = Connect();
    const auto response = Ask(peer, c.request());
    ASSERT_TRUE(response);
    EXPECT_EQ(*response, (AuthResponseMessage{false, c.reason, TableGameMode::None}));
    EXPECT_FALSE(peer.onServer->isAuthenticated());
    EXPECT_FALSE(peer.onServer->hasAuthenticationData());
    EXPECT_FALSE(tables->IsPendingPlayerConnection(*peer.onServer));
    // Brackets the delay in engine time: after 0.9 seconds the connection is still open, and after
    // 1.1 it is closed. The closing also keeps this connection from disturbing the count in the
    // next case's Connect.
    RunFor(0.9);
    EXPECT_TRUE(peer.onServer->isConnected());
    RunFor(0.2);
    EXPECT_FALSE(peer.onServer->isConnected());
    EXPECT_FALSE(peer.client->active());
  }
}

TEST_F(ServerHandshakeTest, FurtherRequestsAreIgnoredWhileTheFirstIsPendingAndOnceItIsAccepted) {
  OpenTable();
  const std::string userId = CreateUser("zoriana@example.test");
  const std::string other = CreateUser("other@example.test");
  Peer peer = Connect();
  const std::string token = TokenOf("zoriana@example.test");
  peer.client->Send(Request(token));
  // The second request names another user, so the user id checked below tells which of the two was
  // accepted.
  peer.client->Send(Request(TokenOf("other@example.test")));
  ASSERT_TRUE(RunUntil([&] { return !peer.responses->empty(); }));
  // Real time for backend work under way, so that a second answer, if one were produced, would
  // arrive before the count is checked.
  Settle();
  // A forged token would be refused on a new connection; on an accepted one it must neither bring
  // an answer nor end the connection.
  peer.client->Send(Request(Forge(token)));
  RunFor(0.5);
  Settle();
  ASSERT_EQ(peer.responses->size(), 1u);
  EXPECT_TRUE(peer.responses->front().success);
  EXPECT_EQ(peer.onServer->AuthenticationDataAs<AuthenticationData>()->userId, userId);
  EXPECT_TRUE(peer.onServer->isAuthenticated());
  EXPECT_TRUE(peer.onServer->isConnected());
  EXPECT_TRUE(log.Contains("Ignoring a further authentication request", engine::LogLevel::Warning));
}

TEST_F(ServerHandshakeTest, OneUserHoldsAtMostTheCapOfConnectionsAndAFreedPlaceCanBeTakenAgain) {
  OpenTable();
  CreateUser("zoriana@example.test");
  authenticator->maxConnectionsPerUser = 2;
  // One token serves all four connections, so the third is refused for the number of connections
  // and not for its credentials.
  const std::string token = TokenOf("zoriana@example.test");
  Peer first = Connect();
  Peer second = Connect();
  Peer third = Connect();
  ASSERT_TRUE(Ask(first, Request(token)).value_or(AuthResponseMessage{}).success);
  ASSERT_TRUE(Ask(second, Request(token)).value_or(AuthResponseMessage{}).success);
  const auto refused = Ask(third, Request(token));
  ASSERT_TRUE(refused);
  EXPECT_EQ(*refused, (AuthResponseMessage{false, DisconnectReason::DublicateUser, TableGameMode::None}));
  EXPECT_TRUE(log.Contains("connections of the user are open, the limit is 2", engine::LogLevel::Warning));
  // Waits out the refused connection's delayed closing. If it closed during the fourth Connect,
  // the server's connection count might not grow as that wait expects.
  ASSERT_TRUE(RunUntil([&] { return !third.onServer->isConnected(); }));

  first.client->Disconnect();
  // The place is freed on the server's side, so the test waits until the server has noticed the
  // disconnect before connecting again.
  ASSERT_TRUE(RunUntil([&] { return !first.onServer->isConnected(); }));
  Peer fourth = Connect();
  EXPECT_TRUE(Ask(fourth, Request(token)).value_or(AuthResponseMessage{}).success);
}

TEST_F(ServerHandshakeTest, AConnectionThatClosesDuringTheBackendReadsIsNeverAccepted) {
  tabletest::TestTableController& table = OpenTable();
  const std::string userId = CreateUser("zoriana@example.test");
  Peer peer = Connect();
  peer.client->Send(Request(TokenOf("zoriana@example.test")));
  // The server takes the request in this frame and begins its reads; the client leaves.
  Step();
  peer.client->Disconnect();
  ASSERT_TRUE(RunUntil([&] { return log.Contains("closed before its authentication completed"); }));
  // Lets reads that are still running come back, so that the checks below would catch a late
  // acceptance.
  Settle();
  EXPECT_FALSE(peer.onServer->isAuthenticated());
  EXPECT_FALSE(peer.onServer->hasAuthenticationData());
  EXPECT_FALSE(tables->IsPendingPlayerConnection(*peer.onServer));
  EXPECT_FALSE(table.HasUser(userId));
}

TEST(JoinAnswerReasons, EveryRefusingAnswerHasAReasonTheClientShows) {
  // Success is the one result here without a reason, so an empty optional means that the join goes
  // ahead.
  EXPECT_EQ(FirebaseAuthenticator::ReasonFor(TableJoinResult::Success), std::nullopt);
  // Both terminating results share TableTerminated. The value 9, cast in to stand for a result not
  // handled by name, gets InternalError just as Unknown does.
  const std::vector<std::pair<TableJoinResult, DisconnectReason>> refusals{
      {TableJoinResult::TableFull, DisconnectReason::TableIsFull},
      {TableJoinResult::TableNotFound, DisconnectReason::TableNotFound},
      {TableJoinResult::TableIsTerminating, DisconnectReason::TableTerminated},
      {TableJoinResult::ServerIsTerminating, DisconnectReason::TableTerminated},
      {TableJoinResult::Unknown, DisconnectReason::InternalError},
      {static_cast<TableJoinResult>(9), DisconnectReason::InternalError},
  };
  for (const auto& [result, reason] : refusals) EXPECT_EQ(FirebaseAuthenticator::ReasonFor(result), reason) << ToString(result);
}

}  // namespace
}  // namespace connectiontest
