/*
 * Tests how commands (client to server) and remote calls (server to clients) are delivered,
 * refused and logged, on a player that client 0 owns and both clients see. Calls go out either
 * through TestPlayer's own methods, which check the calling side first, or as hand-built messages
 * that skip those checks. Pump then carries the traffic, and the tests read the `received` strings
 * of the server's player or of a replica. A well-formed call that is not permitted is dropped and
 * the connection stays, while a malformed command, or a flood of refused ones, costs the sender
 * its connection.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "NetTestSupport.h"
#include "engine/Log.h"

namespace {

using nettest::TestPlayer;
using nettest::TestPlayerBase;
using testing::ElementsAre;
using testing::IsEmpty;

// One server, two clients; client 0 owns `player`, both observe it.
class RemoteCallTest : public testing::Test {
 protected:
  // The replicas can be looked up only after the Pump has brought the player to both clients.
  // ASSERT makes a missing replica fatal, so no test body runs with a null pointer.
  void SetUp() override {
    fixture.ConnectReadyClients(2);
    fixture.server->GivePlayerObject(fixture.connection(0), player);
    fixture.Pump();
    ownerReplica = fixture.Replica<TestPlayer>(0, player);
    otherReplica = fixture.Replica<TestPlayer>(1, player);
    ASSERT_NE(ownerReplica, nullptr);
    ASSERT_NE(otherReplica, nullptr);
  }

  // A command as a client could send it by hand, bypassing the client-side checks.
  void SendRawCommand(std::size_t client, std::uint8_t componentIndex, std::uint16_t callId, std::vector<std::uint8_t> payload) {
    fixture.client(client).Send(net::CommandMessage{netId(), componentIndex, callId, payload});
    fixture.Pump();
  }
  std::uint32_t netId() const { return player.GetComponent<net::NetworkObject>()->netId(); }
  std::size_t connectionCount() const { return fixture.server->connections().size(); }

  // Members are initialized in this order, so the fixture has to stay first: it creates `player`,
  // on which `serverPlayer` is then found.
  nettest::NetFixture fixture;
  engine::GameObject& player = fixture.NewPlayer();
  TestPlayer& serverPlayer = *player.GetComponent<TestPlayer>();
  TestPlayer* ownerReplica = nullptr;
  TestPlayer* otherReplica = nullptr;
};

TEST_F(RemoteCallTest, TheOwnersCommandRunsWithItsSenderAndAnyObserverMayCallAnOpenCommand) {
  const auto owner = fixture.connection(0).connectionId();
  const auto other = fixture.connection(1).connectionId();
  ownerReplica->JoinCmd(3);
  otherReplica->SayCmd("hi");
  // No text at all is a value of its own and arrives as <null>, not as an empty string.
  otherReplica->SayCmd(std::nullopt);
  fixture.Pump();
  // ElementsAre checks the order too, so the owner's command has to be handled ahead of the other
  // client's two.
  EXPECT_THAT(serverPlayer.received, ElementsAre("Join(3) from " + std::to_string(owner), "Say(hi) from " + std::to_string(other),
                                                 "Say(<null>) from " + std::to_string(other)));
}

TEST_F(RemoteCallTest, ANonOwnersCommandIsDroppedOnBothSides) {
  engine::LogCapture log;
  // The client does not send it...
  EXPECT_FALSE(otherReplica->JoinCmd(3));
  // ...and the server drops one sent by hand, keeping the connection.
  SendRawCommand(1, 0, TestPlayerBase::kJoinCmd.signature.wireId(), {0x03, 0x00});
  // The payload is a valid Join(3), so ownership is what keeps it from running.
  EXPECT_THAT(serverPlayer.received, IsEmpty());
  EXPECT_EQ(connectionCount(), 2u);
  EXPECT_TRUE(log.Contains("for an object it does not own; dropped", engine::LogLevel::Warning));
}

TEST_F(RemoteCallTest, ACommandOnAnObjectTheConnectionDoesNotObserveIsDropped) {
  player.GetComponent<net::NetworkObject>()->SetVisibility(net::Visibility::ForceHidden);
  // Lets the hiding take effect before the command goes out. The object still exists on the server
  // and SayCmd is open to non-owners, so neither of those explains the drop.
  fixture.Pump();
  // The 16-bit little-endian prefix reads 3 for the two bytes of text.
  SendRawCommand(1, 0, TestPlayerBase::kSayCmd.signature.wireId(), {0x03, 0x00, 'h', 'i'});
  EXPECT_THAT(serverPlayer.received, IsEmpty());
  EXPECT_EQ(connectionCount(), 2u);
}

TEST_F(RemoteCallTest, MalformedCommandsDropTheConnection) {
  const std::uint16_t join = TestPlayerBase::kJoinCmd.signature.wireId();
  struct Case {
    const char* what;
    std::uint8_t componentIndex;
    std::uint16_t callId;
    std::vector<std::uint8_t> payload;
  };
  // Each row spoils one thing in a command that would otherwise run: {0x03, 0x00} is the 16-bit
  // argument 3, so one byte is too few and three are too many. In the last row 0xC3 opens a
  // two-byte UTF-8 sequence, which 0x28 cannot continue.
  const Case cases[] = {
      {"class index the object does not have", 7, join, {0x03, 0x00}},
      {"call id of another class (the hand has no calls)", 1, join, {0x03, 0x00}},
      {"unknown call id", 0, 0x1234, {}},
      {"payload cut short", 0, join, {0x03}},
      {"payload with bytes left over", 0, join, {0x03, 0x00, 0x00}},
      {"text that is not UTF-8", 0, TestPlayerBase::kSayCmd.signature.wireId(), {0x03, 0x00, 0xC3, 0x28}},
  };
  // Keep the dropped connections' objects, to look at them afterwards.
  fixture.server->callbacks.onDisconnected = [](net::ClientConnection&) {};
  // Every case costs a connection, so each gets a new client with a player of its own; owning the
  // object rules out the ownership check as the cause.
  for (const Case& c : cases) {
    net::NetworkClient& client = fixture.AddClient();
    fixture.Pump();
    client.Ready();
    fixture.Pump();
    // The entry with the highest key is the client just added. It is copied because the server
    // removes the entry on the drop, and isConnected is read after that.
    const auto connection = fixture.server->connections().rbegin()->second;
    engine::GameObject& object = fixture.NewPlayer();
    fixture.server->GivePlayerObject(*connection, object);
    fixture.Pump();
    const std::uint32_t id = object.GetComponent<net::NetworkObject>()->netId();
    client.Send(net::CommandMessage{id, c.componentIndex, c.callId, c.payload});
    fixture.Pump();
    EXPECT_FALSE(connection->isConnected()) << c.what;
    EXPECT_FALSE(client.active()) << c.what;
    EXPECT_THAT(object.GetComponent<TestPlayer>()->received, IsEmpty()) << c.what;
  }
  // Six clients came and six were dropped, which leaves the fixture's two.
  EXPECT_EQ(connectionCount(), 2u);
}

// Refused commands are logged as the first, then as a count once per interval, and a connection
// that keeps sending them is dropped: 200,000 of them cannot fill the log.
TEST_F(RemoteCallTest, RefusedCommandsAreLoggedWithinLimitsAndAConnectionThatKeepsSendingThemIsDropped) {
  engine::LogCapture log;
  const net::RefusalLimits limits = fixture.server->refusalLimits;
  // Counts the lines by their text, so other warnings, such as the one about the drop, do not
  // disturb the figures.
  const auto refusedLines = [&log] {
    const std::vector<engine::LogEntry> entries = log.entries();
    return std::count_if(entries.begin(), entries.end(),
                         [](const engine::LogEntry& entry) { return entry.message.find("which does not exist") != std::string::npos; });
  };
  const std::vector<std::uint8_t> payload{0x03, 0x00};
  // No object has the id 999, so each message is refused. All are queued before the single Pump
  // and reach the server as one burst.
  const auto sendForMissingObject = [this, &payload](int count) {
    for (int i = 0; i < count; ++i) fixture.client(1).Send(net::CommandMessage{999, 0, TestPlayerBase::kJoinCmd.signature.wireId(), payload});
    fixture.Pump();
  };
  // The burst: one line, the connection stays.
  sendForMissingObject(static_cast<int>(limits.burst) - 1);
  EXPECT_EQ(refusedLines(), 1);
  EXPECT_TRUE(fixture.connection(1).isConnected());
  // After the report interval, the next one brings the count of the ones not logged.
  fixture.driver.StepSeconds(limits.reportInterval + 0.5);
  sendForMissingObject(1);
  EXPECT_EQ(refusedLines(), 2);
  // The message that brings the report is counted in it. With a burst of 10, 9 are sent first: 1
  // is logged and 8 are not; the one after the interval makes 9, which is burst - 1.
  EXPECT_TRUE(log.Contains(std::to_string(static_cast<int>(limits.burst) - 1) + " more refused messages not logged one by one",
                           engine::LogLevel::Warning));
  EXPECT_TRUE(fixture.connection(1).isConnected());
  // Far over the allowance: dropped, with a line that says so; the owner is not touched.
  const auto dropped = fixture.connection(1).shared_from_this();
  sendForMissingObject(static_cast<int>(limits.burst) * 10);
  EXPECT_FALSE(dropped->isConnected());
  EXPECT_TRUE(log.Contains("keeps sending refused messages", engine::LogLevel::Warning));
  // The test does not step the clock after the second report, so ten more bursts may add one line
  // at most.
  EXPECT_LE(refusedLines(), 3);
  EXPECT_TRUE(fixture.connection(0).isConnected());
}

TEST_F(RemoteCallTest, AMisroutedCallLogsItsErrorAndDoesNothing) {
  engine::LogCapture log;
  // A remote call's id inside a command message, sent by the owner so that the ownership check
  // does not refuse it first.
  SendRawCommand(0, 0, TestPlayerBase::kNotifyRpc.signature.wireId(), {0x02});
  EXPECT_TRUE(log.Contains("RPC NotifyRpc called on server.", engine::LogLevel::Error));
  EXPECT_THAT(serverPlayer.received, IsEmpty());

  // The opposite mistake: a command's id inside a remote call message, packed by hand and sent to
  // the owner as raw bytes.
  net::NetworkWriter message;
  std::vector<std::uint8_t> payload{0x03, 0x00};
  net::PackMessage(message, net::RpcMessage{netId(), 0, TestPlayerBase::kJoinCmd.signature.wireId(), payload});
  fixture.connection(0).SendBytes(message.data());
  fixture.Pump();
  EXPECT_TRUE(log.Contains("Command JoinCmd called on client.", engine::LogLevel::Error));
  EXPECT_THAT(ownerReplica->received, IsEmpty());
  EXPECT_EQ(connectionCount(), 2u);
}

TEST_F(RemoteCallTest, ARemoteCallReachesEveryObserverAfterTheStateChangedBeforeIt) {
  serverPlayer.score = 9;
  // The score of 9 has to reach the clients ahead of this call, although all three steps wait for
  // the same Pump. If state were sent only after the calls, or only in its latest form, the
  // replicas would not report score=9.
  serverPlayer.NotifyRpc(5);
  serverPlayer.score = 10;
  fixture.Pump();
  // The call saw the state that was set before it, not the one after.
  EXPECT_THAT(ownerReplica->received, ElementsAre("Notify(5) score=9"));
  EXPECT_THAT(otherReplica->received, ElementsAre("Notify(5) score=9"));
  EXPECT_EQ(ownerReplica->score.value(), 10);
}

TEST_F(RemoteCallTest, AnObjectReferenceArgumentResolvesToTheReceiversOwnObjectOrToNone) {
  engine::GameObject& table = fixture.NewTable();
  fixture.server->Spawn(table);
  fixture.Pump();
  const std::uint32_t tableId = table.GetComponent<net::NetworkObject>()->netId();
  serverPlayer.PointRpc(table.GetComponent<net::NetworkObject>());
  fixture.Pump();
  EXPECT_THAT(ownerReplica->received, ElementsAre("Point(" + std::to_string(tableId) + ")"));
  // The argument travels as an id, so the replica ends up with its own client's table and not the
  // server's object.
  EXPECT_EQ(ownerReplica->pointedAt.get(), fixture.client(0).FindSpawned(tableId));

  // An object the receiver does not have, and none at all, both read as none.
  table.GetComponent<net::NetworkObject>()->SetVisibility(net::Visibility::ForceHidden);
  // Called with no Pump after the hiding, so the reference must already read as none for a client
  // that is losing the table.
  serverPlayer.PointRpc(table.GetComponent<net::NetworkObject>());
  serverPlayer.PointRpc(nullptr);
  fixture.Pump();
  EXPECT_THAT(otherReplica->received, ElementsAre("Point(" + std::to_string(tableId) + ")", "Point(none)", "Point(none)"));
}

TEST_F(RemoteCallTest, CallsOutsideTheirSideAreNotSent) {
  engine::LogCapture log;
  // Each call is made on the wrong side: a remote call on a client's replica, then a command on
  // the server's object. Both return false and warn, with nothing sent.
  EXPECT_FALSE(ownerReplica->NotifyRpc(1));
  EXPECT_TRUE(log.Contains("RPC NotifyRpc was not sent", engine::LogLevel::Warning));
  EXPECT_FALSE(serverPlayer.JoinCmd(1));
  EXPECT_TRUE(log.Contains("Command JoinCmd was not sent", engine::LogLevel::Warning));
}

TEST_F(RemoteCallTest, ACommandWithATextThatCannotBeEncodedIsNotSent) {
  engine::LogCapture log;
  // 70,000 bytes do not fit a 16-bit length, which ends at 65,535; the byte 0xFF below occurs in
  // no UTF-8 text. Each call must log its own warning, hence the count of 2.
  otherReplica->SayCmd(std::string(70000, 'x'));
  otherReplica->SayCmd(std::string("\xFF"));
  fixture.Pump();
  EXPECT_THAT(serverPlayer.received, IsEmpty());
  EXPECT_EQ(log.Count("Command SayCmd was not sent: an argument could not be encoded"), 2u);
}

}  // namespace
