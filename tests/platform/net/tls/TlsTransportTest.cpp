/*
 * Tests the client and server transports against each other over real loopback sockets, from plain
 * exchange to limits, refusals, disconnects and timeouts. A typical test connects a pinned client
 * to learn the server's connection id, queues messages, pumps until the expected events have
 * arrived, and then compares payloads and error texts. Where nothing more may happen, Settle runs
 * extra rounds before the counts are checked. Raw TLS, plain TCP and relay peers take one end
 * where a test needs behaviour or a view of the wire that the transports do not offer.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <thread>

#include <openssl/ssl.h>

#include "LoopbackPeers.h"
#include "TlsLoopbackFixture.h"

namespace net::testing {
namespace {

using Kind = TransportEvent::Kind;
using ::testing::HasSubstr;

// Many small messages around an empty one and one of exactly the size limit, each different.
std::vector<std::vector<std::uint8_t>> MixedMessages() {
  std::vector<std::vector<std::uint8_t>> messages;
  for (int i = 0; i < 500; ++i) messages.push_back(Bytes("small " + std::to_string(i)));
  messages.emplace_back();
  std::vector<std::uint8_t> largest(kMaxMessageSize);
  // As a byte, i * 31 repeats every 256 positions. Adding i / 4096 shifts the pattern by one in
  // each 4096-byte block, so byte 0 is 0 but byte 4096 is 1, and swapped blocks would show.
  for (std::size_t i = 0; i < largest.size(); ++i) largest[i] = static_cast<std::uint8_t>(i * 31 + i / 4096);
  messages.push_back(std::move(largest));
  for (int i = 500; i < 1000; ++i) messages.push_back(Bytes("small " + std::to_string(i)));
  return messages;
}

std::string Uppercase(std::string text) {
  // Taking unsigned char matters: toupper is undefined for negative values other than EOF.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

TEST_F(TlsLoopbackTest, PinnedClientExchangesMessagesInOrderBothWays) {
  ClientUnderTest& client = AddClient(Uppercase(server->fingerprint()));  // the pin is case-blind
  const TransportConnectionId id = ConnectPinned(client);
  EXPECT_THAT(server->RemoteAddress(id), ::testing::MatchesRegex("127\\.0\\.0\\.1:[0-9]+"));
  EXPECT_EQ(Count(client.events, Kind::Connected), 1u);

  const auto messages = MixedMessages();
  // Forgets the polls made while connecting, so the figure checked below covers this burst of 1002
  // messages alone.
  largestServerPoll = 0;
  for (const auto& message : messages) client.transport.Send(message);
  ASSERT_TRUE(Pump([&] { return MessagesOf(serverEvents, id).size() >= messages.size(); }));
  EXPECT_EQ(MessagesOf(serverEvents, id), messages);
  // Queued messages arrive together, not one per poll, but never more than a poll's budget.
  EXPECT_EQ(largestServerPoll, TlsServerSettings{}.readMessagesPerPoll);

  for (const auto& message : messages) server->Send(id, message);
  ASSERT_TRUE(Pump([&] { return MessagesOf(client.events).size() >= messages.size(); }));
  EXPECT_EQ(MessagesOf(client.events), messages);

  // Gives a late disconnect a few rounds to appear before the counts are checked.
  Settle(5);
  EXPECT_EQ(Count(serverEvents, Kind::Disconnected), 0u);
  EXPECT_EQ(Count(client.events, Kind::Disconnected), 0u);
}

// A frame's messages leave at its end: a flush starts the write, and the peer gets them
// although the sender does not poll again.
TEST_F(TlsLoopbackTest, AFlushedMessageReachesThePeerWithoutAnotherPollOfTheSender) {
  ClientUnderTest& client = AddPinnedClient();
  const TransportConnectionId id = ConnectPinned(client);
  // Polls one side alone. Pump would poll the sender too and so hide a flush that had not started
  // the write.
  const auto pollOnly = [](const std::function<void()>& poll, const std::function<bool()>& done) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < giveUp) {
      poll();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
    return false;
  };

  server->Send(id, Bytes("state"));
  server->Flush();
  EXPECT_TRUE(pollOnly([&] { client.transport.Poll(client.events); }, [&] { return !MessagesOf(client.events).empty(); }));

  client.transport.Send(Bytes("command"));
  client.transport.Flush();
  EXPECT_TRUE(pollOnly([&] { server->Poll(serverEvents); }, [&] { return !MessagesOf(serverEvents, id).empty(); }));
  EXPECT_EQ(MessagesOf(serverEvents, id), std::vector<std::vector<std::uint8_t>>{Bytes("command")});
}

// Between polls the server waits on its sockets: a message is reported when it arrives, not at
// the wait's deadline, and what is read stays within the read budget of the last poll.
TEST_F(TlsLoopbackTest, WaitAndPollReportsArrivalsAtOnceWithinTheLastPollsBudget) {
  using Clock = std::chrono::steady_clock;
  ClientUnderTest& client = AddPinnedClient();
  const TransportConnectionId id = ConnectPinned(client);
  // Starts the waits below from a fresh poll, since they draw on the read budget of the last one.
  // Events so far are then dropped.
  server->Poll(serverEvents);
  serverEvents.clear();
  client.transport.Send(Bytes("command"));
  client.transport.Flush();
  const auto begun = Clock::now();
  // A wait that slept to this deadline would take 30 seconds and fail the 15-second check below.
  // The loop repeats because a wait may end without a message.
  const auto deadline = begun + std::chrono::seconds(30);
  while (MessagesOf(serverEvents, id).empty() && Clock::now() < deadline) server->WaitAndPoll(deadline, serverEvents);
  EXPECT_EQ(MessagesOf(serverEvents, id), std::vector<std::vector<std::uint8_t>>{Bytes("command")});
  EXPECT_LT(Clock::now() - begun, std::chrono::seconds(15)) << "the wait did not end when the message came";

  const std::size_t budget = TlsServerSettings{}.readMessagesPerPoll;
  serverEvents.clear();
  // Renews the budget, of which the "command" message has used a part.
  server->Poll(serverEvents);
  // Twice the budget, so that a full budget's worth must still be waiting when the reads stop.
  for (std::size_t i = 0; i < 2 * budget; ++i) client.transport.Send(Bytes("m" + std::to_string(i)));
  client.transport.Flush();
  // The client's earlier write completes in its own poll, which lets this one go.
  const auto waitBriefly = [&] {
    client.transport.Poll(client.events);
    server->WaitAndPoll(Clock::now() + std::chrono::milliseconds(5), serverEvents);
  };
  const auto giveUp = Clock::now() + std::chrono::seconds(20);
  while (MessagesOf(serverEvents, id).size() < budget && Clock::now() < giveUp) waitBriefly();
  // Goes on waiting for 100 ms after the budget is reached, so that any message read beyond it
  // would be counted.
  const auto more = Clock::now() + std::chrono::milliseconds(100);
  while (Clock::now() < more) waitBriefly();
  EXPECT_EQ(MessagesOf(serverEvents, id).size(), budget) << "waits between polls read past the budget of the last poll";
  // Pump calls Poll, not WaitAndPoll, so each round brings a new budget and the second half comes
  // through.
  ASSERT_TRUE(Pump([&] { return MessagesOf(serverEvents, id).size() == 2 * budget; })) << "the next polls read the rest";
}

TEST_F(TlsLoopbackTest, ClientRefusesWhatItCannotTrustOrReach) {
  // Answers in plain text, which is no TLS record, so the client's handshake must fail rather than
  // hang.
  auto notTls = PlainTcpPeer::Listening("HTTP/1.1 400 Bad Request\r\n\r\n");
  alsoPoll = [&] { notTls->Poll(); };
  // A well-formed digest of 64 hex digits: it passes the format check and fails only when compared
  // with the server's certificate.
  const std::string otherPin(64, 'a');
  struct Case {
    const char* name;
    std::string pin;
    std::string address;
    std::uint16_t port;
    std::string error;
  };
  const Case cases[] = {
      {"wrong fingerprint", otherPin, "127.0.0.1", server->port(),
       "the server's certificate does not match the pinned fingerprint (pinned " + otherPin + ", shown " +
           server->fingerprint() + ")"},
      {"empty pin", "", "127.0.0.1", server->port(), "no pinned server certificate fingerprint"},
      {"pin that is no digest", "abc123", "127.0.0.1", server->port(), "is not a SHA-256 digest (64 hex digits)"},
      {"nothing listening", server->fingerprint(), "127.0.0.1", UnusedPort(), "connection refused by 127.0.0.1:"},
      {"host name", server->fingerprint(), "tables.example", server->port(), "a numeric IP address is expected"},
      {"not a TLS server", server->fingerprint(), "127.0.0.1", notTls->port(), "TLS handshake failed: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClientUnderTest& client = AddClient(c.pin);
    client.transport.Connect(c.address, c.port);
    ASSERT_TRUE(Pump([&] { return Count(client.events, Kind::Disconnected) > 0; }));
    // A refusal must be reported exactly once; the extra rounds would bring out a second event.
    Settle(5);
    ASSERT_EQ(Count(client.events, Kind::Disconnected), 1u);
    EXPECT_EQ(Count(client.events, Kind::Connected), 0u);
    EXPECT_THAT(FindEvent(client.events, Kind::Disconnected)->error, HasSubstr(c.error));
    EXPECT_FALSE(client.transport.connected());
  }
  // Shows that the last case failed in the handshake with this peer and not before reaching it.
  EXPECT_TRUE(notTls->accepted());
  EXPECT_TRUE(serverEvents.empty()) << "a refused handshake is never reported by the server";
}

TEST_F(TlsLoopbackTest, ServerSpeaksNothingOlderThanTls13) {
  RawTlsClient older(server->port(), TLS1_2_VERSION);
  // Connects to the same server at the same time, so the refusal of the older client cannot be put
  // down to a server that accepts nobody.
  RawTlsClient current(server->port());
  alsoPoll = [&] {
    older.Poll();
    current.Poll();
  };
  ASSERT_TRUE(Pump([&] { return older.closed() && current.handshaken(); }));
  EXPECT_FALSE(older.handshaken());
  Settle(5);
  // The one connection is that of the current client; the refused one leaves no event of either
  // kind.
  EXPECT_EQ(Count(serverEvents, Kind::Connected), 1u);
  EXPECT_EQ(Count(serverEvents, Kind::Disconnected), 0u);
}

TEST_F(TlsLoopbackTest, PeerAnnouncingAnOversizeMessageIsDropped) {
  RawTlsClient peer(server->port());
  alsoPoll = [&] { peer.Poll(); };
  ASSERT_TRUE(Pump([&] { return peer.handshaken() && Count(serverEvents, Kind::Connected) == 1; }));
  const TransportConnectionId id = serverEvents[0].connection;

  // One good frame, then a header one byte over the limit, in one write.
  std::vector<std::uint8_t> bytes = {2, 0, 0, 0, 'o', 'k'};
  // The length travels low byte first: 1048577 is 0x00100001 and goes out as 01 00 10 00.
  const auto oversize = static_cast<std::uint32_t>(kMaxMessageSize + 1);
  for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<std::uint8_t>(oversize >> shift));
  // Only 100 bytes of the announced body follow, so the server has to act on the header without
  // waiting for the rest.
  bytes.resize(bytes.size() + 100, 'x');
  peer.Write(bytes);

  ASSERT_TRUE(Pump([&] { return Count(serverEvents, Kind::Disconnected) == 1 && peer.closed(); }));
  // The valid frame ahead of the bad header is still delivered, although both came in the same
  // write.
  EXPECT_EQ(MessagesOf(serverEvents, id), std::vector<std::vector<std::uint8_t>>{Bytes("ok")});
  const TransportEvent* disconnected = FindEvent(serverEvents, Kind::Disconnected);
  EXPECT_EQ(disconnected->connection, id);
  EXPECT_EQ(disconnected->error, "the peer announced a message of 1048577 bytes; the limit is 1048576");
}

TEST_F(TlsLoopbackTest, SendingAnOversizeMessageDropsTheConnectionOnEitherSide) {
  const std::vector<std::uint8_t> oversize(kMaxMessageSize + 1, 7);
  const std::string expected = "a message of 1048577 bytes cannot be sent; the limit is 1048576";

  ClientUnderTest& sender = AddPinnedClient();
  const TransportConnectionId senderId = ConnectPinned(sender);
  sender.transport.Send(Bytes("before"));
  sender.transport.Send(oversize);
  sender.transport.Send(Bytes("after"));
  // Send reports nothing by itself. The failure shows up as an event of the client's next polls.
  ASSERT_EQ(Count(sender.events, Kind::Disconnected), 0u);
  ASSERT_TRUE(Pump([&] { return Count(sender.events, Kind::Disconnected) == 1; }));
  EXPECT_EQ(FindEvent(sender.events, Kind::Disconnected)->error, expected);
  EXPECT_FALSE(sender.transport.connected());
  // Passing false limits the count to this connection, as serverEvents is shared by both halves of
  // the test.
  ASSERT_TRUE(Pump([&] { return Count(serverEvents, Kind::Disconnected, senderId, false) == 1; }));
  // Even "before", queued ahead of the oversize message, is lost: this drop abandons the queue,
  // unlike Disconnect, which sends it first.
  EXPECT_TRUE(MessagesOf(serverEvents, senderId).empty());

  ClientUnderTest& receiver = AddPinnedClient();
  const TransportConnectionId receiverId = ConnectPinned(receiver);
  server->Send(receiverId, oversize);
  ASSERT_TRUE(Pump([&] { return Count(serverEvents, Kind::Disconnected, receiverId, false) == 1; }));
  const auto& last = serverEvents.back();
  EXPECT_EQ(last.connection, receiverId);
  EXPECT_EQ(last.error, expected);
  ASSERT_TRUE(Pump([&] { return Count(receiver.events, Kind::Disconnected) == 1; }));
  // An empty address means that the server no longer knows the id.
  EXPECT_TRUE(server->RemoteAddress(receiverId).empty());
}

TEST_F(TlsLoopbackTest, PeerThatStopsReadingIsDroppedOnceItsQueueIsFull) {
  ClientUnderTest& client = AddPinnedClient();
  const TransportConnectionId id = ConnectPinned(client);
  // The client no longer polls: the kernel's buffers fill, then the server's queue.
  const std::vector<std::uint8_t> block(kMaxMessageSize, 5);
  // At most 40 blocks of 1 MiB are offered; the loop ends as soon as the server gives up. Only the
  // server is polled, since PollAll would let the client read and drain the queue.
  for (int i = 0; i < 40 && Count(serverEvents, Kind::Disconnected) == 0; ++i) {
    server->Send(id, block);
    server->Poll(serverEvents);
  }
  ASSERT_EQ(Count(serverEvents, Kind::Disconnected), 1u);
  EXPECT_THAT(FindEvent(serverEvents, Kind::Disconnected)->error,
              ::testing::MatchesRegex("the send queue is full \\([0-9]+ bytes waiting\\): the peer does not read fast enough"));
  EXPECT_TRUE(server->RemoteAddress(id).empty());
}

TEST_F(TlsLoopbackTest, BytesOnTheWireAreNotPlaintext) {
  RecordingRelay relay(server->port());
  alsoPoll = [&] { relay.Poll(); };
  ClientUnderTest& client = AddPinnedClient();
  client.transport.Connect("127.0.0.1", relay.port());
  ASSERT_TRUE(Pump([&] { return client.transport.connected() && Count(serverEvents, Kind::Connected) == 1; }));
  const TransportConnectionId id = serverEvents[0].connection;

  const std::string marker = "MARKER-7f3a-visible-only-if-unencrypted";
  for (int i = 0; i < 20; ++i) {
    client.transport.Send(Bytes(marker + " up " + std::to_string(i)));
    server->Send(id, Bytes(marker + " down " + std::to_string(i)));
  }
  ASSERT_TRUE(Pump([&] { return MessagesOf(serverEvents, id).size() == 20 && MessagesOf(client.events).size() == 20; }));
  // Shows that the text did travel through the relay and was readable at the end, so its absence
  // from the recordings means encryption.
  EXPECT_EQ(MessagesOf(client.events)[19], Bytes(marker + " down 19"));

  for (const std::string* recorded : {&relay.clientToServer(), &relay.serverToClient()}) {
    // The marker has 39 characters, so each recording must exceed 780 bytes. Without this check an
    // empty recording would pass the search below.
    ASSERT_GT(recorded->size(), 20 * marker.size());
    EXPECT_EQ((*recorded)[0], '\x16') << "a TLS handshake record opens each direction";
    EXPECT_EQ(recorded->find("MARKER"), std::string::npos);
  }
}

TEST_F(TlsLoopbackTest, ServerDisconnectDeliversWhatWasQueuedAndReportsOnce) {
  ClientUnderTest& client = AddPinnedClient();
  const TransportConnectionId id = ConnectPinned(client);
  server->Send(id, Bytes("you are being disconnected"));
  // The order matters here: what was queued before the first Disconnect still goes out, the second
  // call adds no event, and the Send after it is ignored.
  server->Disconnect(id);
  server->Disconnect(id);
  server->Send(id, Bytes("too late"));
  // The id is forgotten at once, before any poll has written the queued message.
  EXPECT_TRUE(server->RemoteAddress(id).empty());

  ASSERT_TRUE(Pump([&] { return Count(client.events, Kind::Disconnected) == 1; }));
  Settle();
  EXPECT_EQ(MessagesOf(client.events), std::vector<std::vector<std::uint8_t>>{Bytes("you are being disconnected")});
  EXPECT_EQ(Count(client.events, Kind::Disconnected), 1u);
  EXPECT_EQ(FindEvent(client.events, Kind::Disconnected)->error, "") << "an orderly close carries no error";
  // The server reports a disconnect that it started itself. The client transport does not, as the
  // next test shows.
  ASSERT_EQ(Count(serverEvents, Kind::Disconnected), 1u);
  EXPECT_EQ(FindEvent(serverEvents, Kind::Disconnected)->connection, id);
  EXPECT_EQ(FindEvent(serverEvents, Kind::Disconnected)->error, "");
}

TEST_F(TlsLoopbackTest, ClientDisconnectDeliversWhatWasQueuedAndReportsNothing) {
  ClientUnderTest& client = AddPinnedClient();
  const TransportConnectionId id = ConnectPinned(client);
  client.transport.Send(Bytes("leaving"));
  client.transport.Disconnect();
  // The state changes at once, while "leaving" and the TLS close may still have to be written by
  // later polls.
  EXPECT_FALSE(client.transport.connected());

  ASSERT_TRUE(Pump([&] { return Count(serverEvents, Kind::Disconnected) == 1; }));
  Settle();
  EXPECT_EQ(MessagesOf(serverEvents, id), std::vector<std::vector<std::uint8_t>>{Bytes("leaving")});
  EXPECT_EQ(FindEvent(serverEvents, Kind::Disconnected)->error, "");
  // A disconnect the client asked for is not an event on its own side; only the server sees one.
  EXPECT_EQ(Count(client.events, Kind::Disconnected), 0u);

  // The same transport connects again.
  const TransportConnectionId again = ConnectPinned(client);
  // Reconnecting through the same transport counts as a new connection, so an old id cannot reach
  // the new one.
  EXPECT_NE(again, id);
}

TEST_F(TlsLoopbackTest, StoppedServerClosesEveryConnectionAndCanStartAgain) {
  ClientUnderTest& first = AddPinnedClient();
  ClientUnderTest& second = AddPinnedClient();
  ConnectPinned(first);
  ConnectPinned(second);
  // Read before the stop so that the restart can ask for the same port.
  const std::uint16_t port = server->port();
  const std::size_t eventsBefore = serverEvents.size();
  server->Stop();
  EXPECT_FALSE(server->active());

  // Pump goes on polling the stopped server, and both clients must still learn of the close.
  ASSERT_TRUE(Pump([&] { return Count(first.events, Kind::Disconnected) == 1 && Count(second.events, Kind::Disconnected) == 1; }));
  Settle();
  EXPECT_EQ(serverEvents.size(), eventsBefore) << "no events follow a stop";
  EXPECT_EQ(FindEvent(first.events, Kind::Disconnected)->error, "");

  std::string error;
  ASSERT_TRUE(server->Start("127.0.0.1", port, error)) << error;
  // Added after the restart so that its pin is the fingerprint the server has now.
  ClientUnderTest& later = AddPinnedClient();
  later.transport.Connect("127.0.0.1", port);
  ASSERT_TRUE(Pump([&] { return later.transport.connected(); }));
}

TEST_F(TlsLoopbackTest, AbruptEndsOfThePeerAreReported) {
  struct Case {
    const char* name;
    // With received data still unread, closing a socket makes the kernel send a reset instead of
    // an ordinary end of stream, hence the different error.
    bool leaveDataUnread;
    const char* error;
  };
  for (const Case& c : {Case{"closed without a TLS close", false, "the peer closed the connection without a TLS close"},
                        Case{"closed with data unread", true, "the connection was reset by the peer"}}) {
    SCOPED_TRACE(c.name);
    // The checks below look for exactly one Disconnected event and read the first, so the previous
    // case's events must go.
    serverEvents.clear();
    ClientUnderTest& client = AddPinnedClient();
    const TransportConnectionId id = ConnectPinned(client);
    if (c.leaveDataUnread) {
      server->Send(id, std::vector<std::uint8_t>(64 * 1024, 1));
      // Moves the 64 KiB into the client's socket, where it lies unread when the client is
      // destroyed.
      for (int i = 0; i < 20; ++i) server->Poll(serverEvents);  // the client no longer polls
    }
    // From here on the reference named client is dangling.
    clients.pop_back();  // the process died: no TLS close, the socket just goes
    ASSERT_TRUE(Pump([&] { return Count(serverEvents, Kind::Disconnected) == 1; }));
    EXPECT_EQ(FindEvent(serverEvents, Kind::Disconnected)->error, c.error);
  }
}

TEST_F(TlsLoopbackTest, HandshakesThatNeverFinishTimeOut) {
  // Both clocks read this one value through the shared pointer, and it moves only when the test
  // adds to it. Timeouts therefore depend on the steps below and not on real time.
  auto now = std::make_shared<TlsClock::TimePoint>();
  const TlsClock stepped([now] { return *now; });
  TlsServerSettings serverSettings;
  // Longer than the client's 3 seconds, so that the two timeouts can be told apart.
  serverSettings.handshakeTimeout = std::chrono::seconds(5);
  serverSettings.clock = stepped;
  StartServer(serverSettings);

  // Made after StartServer, which put a new server on another port. It connects but sends no TLS,
  // so the server's handshake stays open.
  auto silentClient = PlainTcpPeer::Connecting(server->port());
  auto silentServer = PlainTcpPeer::Listening("");
  alsoPoll = [&] {
    silentClient->Poll();
    silentServer->Poll();
  };
  TlsClientSettings clientSettings;
  clientSettings.connectTimeout = std::chrono::seconds(3);
  clientSettings.clock = stepped;
  // The pin only has to be well formed: the silent server never shows a certificate to compare it
  // with.
  ClientUnderTest& client = AddClient(std::string(64, 'b'), nullptr, clientSettings);
  client.transport.Connect("127.0.0.1", silentServer->port());
  ASSERT_TRUE(Pump([&] { return silentServer->accepted(); }));
  // Real time passes here but the stepped clock stands still, so neither side may time out.
  Settle(10);
  EXPECT_FALSE(silentClient->closed());
  EXPECT_TRUE(client.events.empty());

  *now += std::chrono::seconds(3);
  // At 3 seconds the client's limit is reached and the server's is not, so silentClient must still
  // be open.
  ASSERT_TRUE(Pump([&] { return Count(client.events, Kind::Disconnected) == 1; }));
  EXPECT_EQ(client.events[0].error, "connecting to 127.0.0.1:" + std::to_string(silentServer->port()) + " timed out");
  EXPECT_FALSE(silentClient->closed());

  *now += std::chrono::seconds(2);
  // At 5 seconds the server's limit is reached too and it closes silentClient. silentServer sees
  // its end because the timed-out client gave up its socket.
  ASSERT_TRUE(Pump([&] { return silentClient->closed() && silentServer->closed(); }));
  // A connection that never finished its handshake is not reported, not even as a disconnect.
  EXPECT_TRUE(serverEvents.empty());
  EXPECT_EQ(client.events.size(), 1u);
}

TEST_F(TlsLoopbackTest, ManyClientsInOneGroupConnectAndTalkAtOnce) {
  constexpr int kClients = 200;
  auto group = std::make_shared<TlsClientGroup>();
  // Starts all the connections before any poll, so their handshakes overlap.
  for (int i = 0; i < kClients; ++i) AddClient(server->fingerprint(), group).transport.Connect("127.0.0.1", server->port());
  ASSERT_TRUE(Pump([&] { return Count(serverEvents, Kind::Connected) == kClients; }));

  // Each client says its index; the server answers each connection with what it heard, twice.
  for (int i = 0; i < kClients; ++i) clients[i]->transport.Send(Bytes(std::to_string(i)));
  std::vector<TransportConnectionId> ids;
  // Kept outside the lambda so that each round goes on where the last one stopped and no event is
  // answered twice.
  std::size_t answered = 0;
  ASSERT_TRUE(Pump([&] {
    for (; answered < serverEvents.size(); ++answered) {
      const TransportEvent& event = serverEvents[answered];
      if (event.kind != Kind::Data) continue;
      // Client 12 says "12" and must get back "1212". An answer sent to the wrong connection would
      // show as another client's number.
      std::vector<std::uint8_t> twice = event.data;
      twice.insert(twice.end(), event.data.begin(), event.data.end());
      server->Send(event.connection, twice);
      ids.push_back(event.connection);
    }
    return std::all_of(clients.begin(), clients.end(), [](const auto& c) { return !MessagesOf(c->events).empty(); });
  }));
  for (int i = 0; i < kClients; ++i) {
    EXPECT_EQ(MessagesOf(clients[i]->events), std::vector<std::vector<std::uint8_t>>{Bytes(std::to_string(i) + std::to_string(i))});
  }
  // std::unique only finds neighbours that are equal, so the ids must be sorted first. It returns
  // the end when there are no duplicates.
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end());
  // One id was added per message heard, so 200 distinct ids mean that each connection spoke
  // exactly once.
  EXPECT_EQ(ids.size(), static_cast<std::size_t>(kClients));

  for (auto& client : clients) client->transport.Disconnect();
  ASSERT_TRUE(Pump([&] { return Count(serverEvents, Kind::Disconnected) == kClients; }));
}

}  // namespace
}  // namespace net::testing
