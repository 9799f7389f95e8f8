// The TLS stream under what the network does to it: records split anywhere across reads, a peer
// that dies mid-record, keys changed mid-stream, and sends far larger than the kernel's buffers.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "LoopbackPeers.h"
#include "TlsLoopbackFixture.h"

namespace net::testing {
namespace {

using Kind = TransportEvent::Kind;

std::vector<std::uint8_t> Patterned(std::size_t size, int seed) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 13 + static_cast<std::size_t>(seed) * 7 + i / 251);
  return bytes;
}

// As it travels on the wire: the length, then the message.
std::string Framed(const std::string& message) {
  const auto length = static_cast<std::uint32_t>(message.size());
  std::string frame;
  for (int shift = 0; shift < 32; shift += 8) frame.push_back(static_cast<char>(length >> shift));
  return frame + message;
}

TEST_F(TlsLoopbackTest, RecordsSplitAnywhereOnTheWireArriveWhole) {
  std::vector<std::vector<std::uint8_t>> messages;
  for (int i = 0; i < 20; ++i) messages.push_back(Bytes("move " + std::to_string(i)));
  messages.push_back(Patterned(20000, 1));  // more than one record
  messages.emplace_back();
  for (int i = 20; i < 40; ++i) messages.push_back(Bytes("move " + std::to_string(i)));

  for (const std::size_t chunk : {std::size_t{1}, std::size_t{7}, std::size_t{4099}}) {
    SCOPED_TRACE("relayed " + std::to_string(chunk) + " bytes at a time");
    serverEvents.clear();
    RecordingRelay relay(server->port(), chunk);
    alsoPoll = [&] { relay.Poll(); };
    ClientUnderTest& client = AddPinnedClient();
    client.transport.Connect("127.0.0.1", relay.port());
    ASSERT_TRUE(Pump([&] { return client.transport.connected() && Count(serverEvents, Kind::Connected) == 1; }));
    const TransportConnectionId id = FindEvent(serverEvents, Kind::Connected)->connection;

    for (const auto& message : messages) {
      client.transport.Send(message);
      server->Send(id, message);
    }
    ASSERT_TRUE(Pump([&] { return MessagesOf(serverEvents, id).size() >= messages.size() && MessagesOf(client.events).size() >= messages.size(); }));
    EXPECT_EQ(MessagesOf(serverEvents, id), messages);
    EXPECT_EQ(MessagesOf(client.events), messages);
    EXPECT_EQ(Count(serverEvents, Kind::Disconnected), 0u);
    client.transport.Disconnect();
    ASSERT_TRUE(Pump([&] { return Count(serverEvents, Kind::Disconnected) == 1; }));
    EXPECT_EQ(FindEvent(serverEvents, Kind::Disconnected)->error, "");
    alsoPoll = nullptr;
  }
}

TEST_F(TlsLoopbackTest, APeerThatDiesMidRecordEndsAbruptlyAndDeliversNothingOfIt) {
  RecordingRelay relay(server->port());
  alsoPoll = [&] { relay.Poll(); };
  ClientUnderTest& client = AddPinnedClient();
  client.transport.Connect("127.0.0.1", relay.port());
  ASSERT_TRUE(Pump([&] { return client.transport.connected() && Count(serverEvents, Kind::Connected) == 1; }));

  // The record of the next message reaches the server only in part.
  relay.CutAfter(relay.clientToServer().size() + 10);
  client.transport.Send(Patterned(200, 2));
  ASSERT_TRUE(Pump([&] { return Count(serverEvents, Kind::Disconnected) == 1 && Count(client.events, Kind::Disconnected) == 1; }));
  EXPECT_EQ(Count(serverEvents, Kind::Data), 0u);
  EXPECT_EQ(FindEvent(serverEvents, Kind::Disconnected)->error, "the peer closed the connection without a TLS close");
  EXPECT_EQ(FindEvent(client.events, Kind::Disconnected)->error, "the peer closed the connection without a TLS close");
}

TEST_F(TlsLoopbackTest, KeysChangedByThePeerMidStreamKeepBothDirectionsGoing) {
  RawTlsClient peer(server->port());
  alsoPoll = [&] { peer.Poll(); };
  ASSERT_TRUE(Pump([&] { return peer.handshaken() && Count(serverEvents, Kind::Connected) == 1; }));
  const TransportConnectionId id = FindEvent(serverEvents, Kind::Connected)->connection;

  std::string expected;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // The peer's next record carries its new keys and asks the server to change its own.
    peer.RequestKeyUpdate();
    const std::string ping = "ping " + std::to_string(round);
    const std::string frame = Framed(ping);
    peer.Write({frame.begin(), frame.end()});
    ASSERT_TRUE(Pump([&] { return MessagesOf(serverEvents, id).size() == static_cast<std::size_t>(round + 1); }));
    EXPECT_EQ(MessagesOf(serverEvents, id).back(), Bytes(ping));

    const std::string pong = "pong " + std::to_string(round);
    server->Send(id, Bytes(pong));
    expected += Framed(pong);
    ASSERT_TRUE(Pump([&] { return peer.received().size() >= expected.size(); }));
    EXPECT_EQ(peer.received(), expected);
  }
  EXPECT_EQ(Count(serverEvents, Kind::Disconnected), 0u);
  EXPECT_FALSE(peer.closed());
}

TEST_F(TlsLoopbackTest, SendsLargerThanTheKernelsBuffersWaitForThePeerAndArriveWhole) {
  ClientUnderTest& client = AddPinnedClient();
  const TransportConnectionId id = ConnectPinned(client);
  // Twelve of the largest messages: more than the loopback socket's buffers hold, so the write
  // waits part-way until the client, which does not poll yet, reads.
  std::vector<std::vector<std::uint8_t>> messages;
  for (int i = 0; i < 12; ++i) messages.push_back(Patterned(kMaxMessageSize, 10 + i));
  messages.push_back(Bytes("last"));
  for (const auto& message : messages) server->Send(id, message);
  for (int i = 0; i < 20; ++i) server->Poll(serverEvents);
  server->Send(id, Bytes("queued behind the write"));
  messages.push_back(Bytes("queued behind the write"));

  ASSERT_TRUE(Pump([&] { return MessagesOf(client.events).size() >= messages.size(); }));
  EXPECT_TRUE(MessagesOf(client.events) == messages) << "the messages arrived changed or out of order";
  // The connection goes on both ways.
  client.transport.Send(Bytes("received"));
  ASSERT_TRUE(Pump([&] { return MessagesOf(serverEvents, id).size() == 1; }));
  EXPECT_EQ(Count(serverEvents, Kind::Disconnected), 0u);
  EXPECT_EQ(Count(client.events, Kind::Disconnected), 0u);
}

}  // namespace
}  // namespace net::testing
