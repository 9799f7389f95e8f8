/*
 * Runs a server and its clients over an in-memory network and follows connections through
 * connecting, authenticating, timing out and closing on both sides. The test messages each have an
 * id and a serializer, so that either end can send them and decode them for its handlers. A
 * NameAuthenticator on each end settles admission by exchanging a hello and a verdict; its journal
 * and the fixture's list of events record the order of the callbacks. Messages move when the
 * fixture is pumped and time moves when its driver is stepped, so the tests do both before they
 * look at a result.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "NetTestSupport.h"
#include "engine/Log.h"
#include "net/Authenticator.h"

namespace {

using testing::ElementsAre;

struct HelloMessage {
  // The id is derived from this text at compile time and not from the type's name, so the struct
  // can be renamed without changing what is sent.
  static constexpr std::uint16_t kMessageId = net::StableHash::MessageId("test.HelloMessage");
  std::optional<std::string> name;
};
struct VerdictMessage {
  static constexpr std::uint16_t kMessageId = net::StableHash::MessageId("test.VerdictMessage");
  bool admitted = false;
};
struct NoteMessage {
  static constexpr std::uint16_t kMessageId = net::StableHash::MessageId("test.NoteMessage");
  int value = 0;
};
struct ImpostorMessage {
  // Borrows the id of one of the package's own messages, so that registering a handler for it must
  // be refused.
  static constexpr std::uint16_t kMessageId = net::SpawnMessage::kMessageId;
};

}  // namespace

// The specializations stand outside the unnamed namespace because they belong to net::Serializer,
// and they must be declared before the first code that sends or registers these messages.
template <>
struct net::Serializer<HelloMessage> {
  static void Write(net::NetworkWriter& writer, const HelloMessage& message) { net::Write(writer, message.name); }
  static bool Read(net::NetworkReader& reader, HelloMessage& message) { return net::Read(reader, message.name); }
};
template <>
struct net::Serializer<VerdictMessage> {
  static void Write(net::NetworkWriter& writer, const VerdictMessage& message) { writer.WriteBool(message.admitted); }
  static bool Read(net::NetworkReader& reader, VerdictMessage& message) { return reader.ReadBool(message.admitted); }
};
template <>
struct net::Serializer<NoteMessage> {
  // Write and Read must use the same encoding; a fixed-size read of this variable-length integer
  // would misread it.
  static void Write(net::NetworkWriter& writer, const NoteMessage& message) { writer.WriteVarInt(message.value); }
  static bool Read(net::NetworkReader& reader, NoteMessage& message) { return reader.ReadVarInt(message.value); }
};
template <>
struct net::Serializer<ImpostorMessage> {
  static void Write(net::NetworkWriter&, const ImpostorMessage&) {}
  static bool Read(net::NetworkReader&, ImpostorMessage&) { return true; }
};

namespace {

// Both halves: the client says its name; the server admits "ok", answers, and accepts or
// rejects; a client that is refused rejects too. `silent` never answers (for the timeout).
class NameAuthenticator final : public net::Authenticator {
 public:
  std::string name = "ok";
  bool silent = false;
  std::vector<std::string> journal;

  void OnStartServer() override {
    journal.push_back("StartServer");
    // The final false lets the handler run before the connection is authenticated. With the
    // default, the hello itself would drop the connection and no client could be admitted.
    server()->RegisterHandler<HelloMessage>([this](net::ClientConnection& connection, const HelloMessage& hello) { OnHello(connection, hello); },
                                            false);
  }
  void OnStopServer() override { journal.push_back("StopServer"); }
  // Nothing is decided here: the server waits for the client's hello, and OnHello gives the
  // verdict.
  void OnServerAuthenticate(net::ClientConnection&) override { journal.push_back("ServerAuthenticate"); }
  void OnStartClient() override {
    journal.push_back("StartClient");
    // This handler has to run without authentication too, since the verdict is what completes it
    // on the client.
    client()->RegisterHandler<VerdictMessage>([this](const VerdictMessage& verdict) { verdict.admitted ? ClientAccept() : ClientReject(); }, false);
  }
  void OnStopClient() override { journal.push_back("StopClient"); }
  void OnClientAuthenticate() override {
    journal.push_back("ClientAuthenticate");
    // A silent client stays connected but unauthenticated, until the server's time limit runs out
    // or a test sends the hello itself.
    if (!silent) client()->Send(HelloMessage{name});
  }

 private:
  void OnHello(net::ClientConnection& connection, const HelloMessage& hello) {
    const bool admitted = hello.name == "ok";
    // The verdict goes out before the accept or reject, because a rejected connection is closed
    // and a closed one refuses to send.
    connection.Send(VerdictMessage{admitted});
    if (admitted) {
      // Attached before the accept, so that anything the accept calls can already find it.
      connection.SetAuthenticationData(std::string("user-1"));
      ServerAccept(connection);
    } else {
      ServerReject(connection);
    }
  }
};

class ConnectionTest : public testing::Test {
 protected:
  void SetUp() override {
    // Each side gets its own instance, which keeps the server's journal apart from the client's.
    serverAuth = &engine::CreateGameObject("ServerAuth").AddComponent<NameAuthenticator>();
    clientAuth = &engine::CreateGameObject("ClientAuth").AddComponent<NameAuthenticator>();
    // The server is stopped, given its authenticator and started again, so that OnStartServer has
    // registered the hello handler before any client connects.
    fixture.server->Shutdown();
    fixture.server->SetAuthenticator(serverAuth);
    std::string error;
    fixture.server->Listen("", 7777, error);
    fixture.server->callbacks.onConnected = [this](net::ClientConnection& c) { events.push_back("connected " + std::to_string(c.connectionId())); };
    fixture.server->callbacks.onDisconnected = [this](net::ClientConnection& c) { events.push_back("disconnected " + std::to_string(c.connectionId())); };
  }

  // Returns after pumping, so the handshake has already been accepted or rejected unless
  // clientAuth is silent. The clients made here share clientAuth, so the name given last replaces
  // the earlier one.
  net::NetworkClient& Connect(const std::string& name) {
    clientAuth->name = name;
    // Passing false leaves the client unconnected, so the authenticator and callbacks are in place
    // before Connect starts the exchange.
    net::NetworkClient& client = fixture.AddClient(false);
    client.SetAuthenticator(clientAuth);
    client.callbacks.onConnected = [this] { events.push_back("client connected"); };
    client.callbacks.onDisconnected = [this] { events.push_back("client disconnected"); };
    client.Connect("", 7777);
    fixture.Pump();
    return client;
  }

  nettest::NetFixture fixture;
  NameAuthenticator* serverAuth = nullptr;
  NameAuthenticator* clientAuth = nullptr;
  std::vector<std::string> events;
};

TEST_F(ConnectionTest, AnAcceptedConnectionIsAuthenticatedAndReportedConnectedOnBothSides) {
  net::NetworkClient& client = Connect("ok");
  ASSERT_EQ(fixture.server->connections().size(), 1u);
  net::ClientConnection& connection = fixture.connection(0);
  EXPECT_TRUE(connection.isAuthenticated());
  EXPECT_TRUE(client.connection()->isAuthenticated());
  // The server reports first: it accepts as it handles the hello, while the client has to wait for
  // the verdict to arrive.
  EXPECT_THAT(events, ElementsAre("connected " + std::to_string(connection.connectionId()), "client connected"));
  EXPECT_THAT(serverAuth->journal, ElementsAre("StartServer", "ServerAuthenticate"));
  EXPECT_THAT(clientAuth->journal, ElementsAre("StartClient", "ClientAuthenticate"));

  // The slot holds what the authenticator attached; another type reads as absent, and no data
  // at all is told apart from data of another type.
  EXPECT_EQ(*connection.AuthenticationDataAs<std::string>(), "user-1");
  // Asking for the wrong type gives null and leaves the stored data in place.
  EXPECT_EQ(connection.AuthenticationDataAs<int>(), nullptr);
  EXPECT_TRUE(connection.hasAuthenticationData());
  connection.ClearAuthenticationData();
  EXPECT_FALSE(connection.hasAuthenticationData());
}

TEST_F(ConnectionTest, ARejectedConnectionIsClosedOnBothSides) {
  net::NetworkClient& client = Connect("intruder");
  EXPECT_TRUE(fixture.server->connections().empty());
  EXPECT_FALSE(client.active());
  // Neither side reports a connect, since that callback waits for authentication, but both report
  // the disconnect.
  EXPECT_THAT(events, ElementsAre("disconnected 1", "client disconnected"));
  EXPECT_EQ(clientAuth->journal.back(), "StopClient");
}

TEST_F(ConnectionTest, DisconnectRunsTheCallbackInsideTheCallAndDoesNothingTheSecondTime) {
  Connect("ok");
  // The shared pointer keeps the connection alive after the server has let go of it, as the test
  // goes on using it.
  const auto connection = fixture.connection(0).shared_from_this();
  events.clear();
  connection->Disconnect();
  EXPECT_THAT(events, ElementsAre("disconnected " + std::to_string(connection->connectionId())));
  connection->Disconnect();
  EXPECT_EQ(events.size(), 1u);
  EXPECT_FALSE(connection->isConnected());
  EXPECT_FALSE(connection->Send(NoteMessage{1}));
  // The server side is done at once, but the client learns of the close only when the network is
  // pumped.
  fixture.Pump();
  EXPECT_THAT(events, ElementsAre("disconnected " + std::to_string(connection->connectionId()), "client disconnected"));
}

TEST_F(ConnectionTest, DisconnectAllClosesEveryConnection) {
  net::NetworkClient& first = Connect("ok");
  fixture.AddClient();
  fixture.Pump();
  ASSERT_EQ(fixture.server->connections().size(), 2u);
  fixture.server->DisconnectAll();
  // The server's list is empty as soon as the call returns; the clients follow with the next pump.
  EXPECT_TRUE(fixture.server->connections().empty());
  fixture.Pump();
  EXPECT_FALSE(first.active());
  EXPECT_FALSE(fixture.client(1).active());
}

TEST_F(ConnectionTest, AConnectionThatDoesNotAuthenticateInTimeIsDropped) {
  fixture.server->authenticationTimeout = 5.0;
  // Without a hello the server has nothing to decide on, so only the time limit can end this
  // connection.
  clientAuth->silent = true;
  net::NetworkClient& client = Connect("ok");
  ASSERT_EQ(fixture.server->connections().size(), 1u);
  fixture.driver.StepSeconds(4.9);
  fixture.Pump();
  EXPECT_EQ(fixture.server->connections().size(), 1u);
  // 4.9 + 0.3 = 5.2 s takes the connection past the 5 s limit; the check before it was just
  // inside.
  fixture.driver.StepSeconds(0.3);
  fixture.Pump();
  EXPECT_TRUE(fixture.server->connections().empty());
  EXPECT_FALSE(client.active());
}

TEST_F(ConnectionTest, AnAuthenticatedConnectionThatNeverSendsReadyIsDroppedAtTheLimit) {
  engine::LogCapture log;
  fixture.server->readyTimeout = 5.0;
  net::NetworkClient& idle = Connect("ok");
  fixture.driver.StepSeconds(2.0);
  net::NetworkClient& ready = Connect("ok");
  ready.Ready();
  fixture.Pump();
  ASSERT_EQ(fixture.server->connections().size(), 2u);
  // The idle client is now at 2.0 + 2.9 = 4.9 s, still within the limit, and the next 0.3 s takes
  // it to 5.2 s. The other client has sent Ready, so the limit no longer applies to it.
  fixture.driver.StepSeconds(2.9);
  fixture.Pump();
  EXPECT_EQ(fixture.server->connections().size(), 2u);
  fixture.driver.StepSeconds(0.3);
  fixture.Pump();
  EXPECT_FALSE(idle.active());
  EXPECT_TRUE(ready.active());
  EXPECT_TRUE(log.Contains("authenticated but did not send Ready within 5 s; disconnecting", engine::LogLevel::Warning));
  // The one that sent Ready in time stays however long it stays.
  fixture.driver.StepSeconds(60);
  fixture.Pump();
  EXPECT_TRUE(ready.active());
}

TEST_F(ConnectionTest, PingsAreAnsweredOnlyOnceTheConnectionHasAuthenticated) {
  clientAuth->silent = true;
  net::NetworkClient& early = Connect("ok");
  nettest::TestClient& recorded = fixture.testClient(0);
  // Pings before authentication are ignored and not punished: even a hundred of them bring no
  // answer and leave the connection open.
  for (int i = 0; i < 100; ++i) early.Send(net::PingMessage{1.0});
  fixture.Pump();
  EXPECT_TRUE(recorded.received.empty());
  EXPECT_TRUE(early.active());
  // Accepted: the client's first ping goes at once and is answered.
  early.Send(HelloMessage{"ok"});
  fixture.Pump();
  EXPECT_TRUE(early.connection()->isAuthenticated());
  // Searches all received messages because the verdict arrives as well, so the pong need not be
  // the only one.
  EXPECT_TRUE(std::any_of(recorded.received.begin(), recorded.received.end(),
                          [](const auto& message) { return nettest::MessageIdOf(message) == net::PongMessage::kMessageId; }));
}

TEST_F(ConnectionTest, HandlersRequireAuthenticationUnlessRegisteredWithout) {
  std::vector<int> notes;
  // Registered without the last argument, so the handler gets the default and requires
  // authentication.
  fixture.server->RegisterHandler<NoteMessage>([&notes](net::ClientConnection&, const NoteMessage& note) { notes.push_back(note.value); });
  net::NetworkClient& client = Connect("ok");
  client.Send(NoteMessage{7});
  fixture.Pump();
  EXPECT_THAT(notes, ElementsAre(7));

  // Before authenticating, the same message drops the connection.
  clientAuth->silent = true;
  net::NetworkClient& early = Connect("ok");
  early.Send(NoteMessage{8});
  fixture.Pump();
  EXPECT_THAT(notes, ElementsAre(7));
  EXPECT_FALSE(early.active());

  // A message nobody handles drops the connection too; unregistering makes one such.
  fixture.server->UnregisterHandler<NoteMessage>();
  client.Send(NoteMessage{9});
  fixture.Pump();
  EXPECT_THAT(notes, ElementsAre(7));
  EXPECT_FALSE(client.active());
}

TEST_F(ConnectionTest, AHandlerOfAReservedMessageIdIsRefused) {
  engine::LogCapture log;
  EXPECT_FALSE(fixture.server->RegisterHandler<ImpostorMessage>([](net::ClientConnection&, const ImpostorMessage&) {}));
  // This client is never connected: the id is checked at registration, with no need of a
  // connection. Together with the server's refusal that makes two log lines.
  net::NetworkClient client(std::make_unique<net::InMemoryClientTransport>(fixture.network));
  EXPECT_FALSE(client.RegisterHandler<ImpostorMessage>([](const ImpostorMessage&) {}));
  EXPECT_EQ(log.Count("is reserved by the networking package"), 2u);
}

TEST_F(ConnectionTest, StoppingTheServerStopsTheServerHalf) {
  fixture.server->Shutdown();
  // The shutdown in SetUp leaves no entry, because it came before this authenticator was set.
  EXPECT_THAT(serverAuth->journal, ElementsAre("StartServer", "StopServer"));
}

}  // namespace
