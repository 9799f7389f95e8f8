/*
 * Exercises the in-memory client and server transports, which meet through a shared network object
 * and report what happened as events collected by Poll. SetUp starts a server, connects one client
 * and keeps the connection id from the server's event. Each test then sends, closes or destroys on
 * one side and drains the other, so the number and kind of the drained events are the result.
 */
#include <gtest/gtest.h>

#include "net/InMemoryClientTransport.h"
#include "net/InMemoryServerTransport.h"

namespace {

using Kind = net::TransportEvent::Kind;

std::vector<net::TransportEvent> Drain(net::ServerTransport& transport) {
  std::vector<net::TransportEvent> events;
  transport.Poll(events);
  return events;
}
std::vector<net::TransportEvent> Drain(net::ClientTransport& transport) {
  std::vector<net::TransportEvent> events;
  transport.Poll(events);
  return events;
}

class InMemoryTransportTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(server.Start("", 0, error)) << error;
    // Port 0 leaves the choice of port to the server, so the client has to ask for it after Start.
    client.Connect("", server.port());
    // The client's connect events are discarded here; otherwise they would be counted in the first
    // drain of a test.
    Drain(client);
    serverEvents = Drain(server);
    ASSERT_EQ(serverEvents.size(), 1u);
    id = serverEvents[0].connection;
  }

  net::InMemoryNetwork network;
  net::InMemoryServerTransport server{network};
  net::InMemoryClientTransport client{network};
  std::vector<net::TransportEvent> serverEvents;
  net::TransportConnectionId id = 0;
};

TEST_F(InMemoryTransportTest, MessagesArriveWholeAndInOrderAtTheNextPoll) {
  EXPECT_TRUE(client.connected());
  const std::vector<std::uint8_t> first{1, 2, 3};
  const std::vector<std::uint8_t> second{4};
  client.Send(first);
  client.Send(second);
  server.Send(id, second);
  const auto atServer = Drain(server);
  // Both messages come out of one poll as separate events of three bytes and one byte, so message
  // borders survive.
  ASSERT_EQ(atServer.size(), 2u);
  EXPECT_EQ(atServer[0].data, first);
  EXPECT_EQ(atServer[1].data, second);
  const auto atClient = Drain(client);
  ASSERT_EQ(atClient.size(), 1u);
  EXPECT_EQ(atClient[0].kind, Kind::Data);
  EXPECT_EQ(atClient[0].data, second);
}

TEST_F(InMemoryTransportTest, EachSideSeesTheOtherClose) {
  server.Disconnect(id);
  auto atClient = Drain(client);
  ASSERT_EQ(atClient.size(), 1u);
  EXPECT_EQ(atClient[0].kind, Kind::Disconnected);
  EXPECT_FALSE(client.connected());
  auto atServer = Drain(server);
  ASSERT_EQ(atServer.size(), 1u);
  EXPECT_EQ(atServer[0].kind, Kind::Disconnected);

  // A client that closes gets no event of its own; the server does.
  client.Connect("", server.port());
  // Both sides are drained after the reconnect, so that the drains below hold nothing but the
  // effects of client.Disconnect.
  Drain(client);
  const auto connected = Drain(server);
  client.Disconnect();
  EXPECT_TRUE(Drain(client).empty());
  atServer = Drain(server);
  ASSERT_EQ(atServer.size(), 1u);
  EXPECT_EQ(atServer[0].kind, Kind::Disconnected);
  EXPECT_NE(atServer[0].connection, id);  // ids are not reused
}

TEST_F(InMemoryTransportTest, StoppingOrVanishingServersCloseTheirClients) {
  {
    net::InMemoryServerTransport other(network);
    std::string error;
    // The port is already held by the fixture's server, so the second Start must fail and explain
    // itself through error.
    EXPECT_FALSE(other.Start("", server.port(), error));
    EXPECT_FALSE(error.empty());
  }
  server.Stop();
  const auto atClient = Drain(client);
  ASSERT_EQ(atClient.size(), 1u);
  EXPECT_EQ(atClient[0].error, "server stopped");

  net::InMemoryClientTransport refused(network);
  // Nothing listens on port 1, and Connect itself reports no failure: the refusal arrives as a
  // Disconnected event at the next poll.
  refused.Connect("", 1);
  const auto events = Drain(refused);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, Kind::Disconnected);
  EXPECT_EQ(events[0].error, "connection refused");
}

TEST_F(InMemoryTransportTest, AMessageOverTheLimitClosesTheConnection) {
  // One byte over the limit is enough. The server gets no Data event for the message, just the
  // close.
  client.Send(std::vector<std::uint8_t>(net::kMaxMessageSize + 1));
  const auto atServer = Drain(server);
  ASSERT_EQ(atServer.size(), 1u);
  EXPECT_EQ(atServer[0].kind, Kind::Disconnected);
  EXPECT_FALSE(client.connected());
}

TEST_F(InMemoryTransportTest, ATransportDestroyedWhileConnectedLeavesThePeerSafe) {
  {
    net::InMemoryClientTransport shortLived(network);
    shortLived.Connect("", server.port());
  }
  const auto events = Drain(server);
  // The connect and the close are both still queued although the client is gone by now; events[0]
  // supplies the id used below.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].kind, Kind::Disconnected);
  // Sending to the closed connection has no result to check; the test passes if the call returns
  // without harm.
  server.Send(events[0].connection, std::vector<std::uint8_t>{1});
}

}  // namespace
