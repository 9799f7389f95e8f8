/*
 * Runs a TLS server and its clients from the test's own loop over loopback. SetUp starts a server
 * with default settings; a test may replace it, adds clients, and then drives both sides through
 * Pump, which repeats PollAll until a condition holds. Events pile up in serverEvents and in each
 * client's own list until a test clears them, and the free functions count, find and extract what
 * a check needs from those lists.
 */
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "net/tls/TlsClientGroup.h"
#include "net/tls/TlsClientTransport.h"
#include "net/tls/TlsServerTransport.h"

namespace net::testing {

struct ClientUnderTest {
  ClientUnderTest(TlsClientSettings settings, std::shared_ptr<TlsClientGroup> group)
      : transport(std::move(settings), std::move(group)) {}
  TlsClientTransport transport;
  std::vector<TransportEvent> events;
};

// The connection argument has no effect unless anyConnection is false: Count(events, kind, 7)
// counts the events of all connections, Count(events, kind, 7, false) those of connection 7.
inline std::size_t Count(const std::vector<TransportEvent>& events, TransportEvent::Kind kind,
                         TransportConnectionId connection = 0, bool anyConnection = true) {
  std::size_t count = 0;
  for (const TransportEvent& event : events) count += event.kind == kind && (anyConnection || event.connection == connection);
  return count;
}

// Copies the payloads in order of arrival. The default connection 0 suits a client's event list;
// for serverEvents pass the id the server gave.
inline std::vector<std::vector<std::uint8_t>> MessagesOf(const std::vector<TransportEvent>& events,
                                                         TransportConnectionId connection = 0) {
  std::vector<std::vector<std::uint8_t>> messages;
  for (const TransportEvent& event : events) {
    if (event.kind == TransportEvent::Kind::Data && event.connection == connection) messages.push_back(event.data);
  }
  return messages;
}

// Returns the first match, or null. The pointer goes into the vector, so a later poll that appends
// events can leave it dangling.
inline const TransportEvent* FindEvent(const std::vector<TransportEvent>& events, TransportEvent::Kind kind) {
  for (const TransportEvent& event : events) {
    if (event.kind == kind) return &event;
  }
  return nullptr;
}

inline std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// A server on an ephemeral loopback port and clients pinned to it, all polled in one loop.
class TlsLoopbackTest : public ::testing::Test {
 protected:
  void SetUp() override { StartServer({}); }

  // Replaces any running server, and with it the port and possibly the fingerprint. Existing
  // clients and recorded events stay as they are.
  void StartServer(TlsServerSettings settings) {
    server = std::make_unique<TlsServerTransport>(std::move(settings));
    std::string error;
    ASSERT_TRUE(server->Start("127.0.0.1", 0, error)) << error;
    ASSERT_NE(server->port(), 0);
  }

  ClientUnderTest& AddClient(std::string pin, std::shared_ptr<TlsClientGroup> group = nullptr, TlsClientSettings settings = {}) {
    // The pin argument overrides one already in the settings.
    settings.pinnedFingerprint = std::move(pin);
    clients.push_back(std::make_unique<ClientUnderTest>(std::move(settings), std::move(group)));
    return *clients.back();
  }

  ClientUnderTest& AddPinnedClient() { return AddClient(server->fingerprint()); }

  // Connects a pinned client and returns the id the server gave it.
  TransportConnectionId ConnectPinned(ClientUnderTest& client) {
    // Earlier connections stay in the list, so success means a count above this one: with one
    // client already connected, the wait is for a second event.
    const std::size_t before = Count(serverEvents, TransportEvent::Kind::Connected);
    client.transport.Connect("127.0.0.1", server->port());
    const bool done = Pump([&] {
      return client.transport.connected() && Count(serverEvents, TransportEvent::Kind::Connected) > before;
    });
    EXPECT_TRUE(done) << "the client did not connect";
    // The last Connected event wins, so connect clients one at a time when the id matters. It
    // stays 0 if there was none.
    TransportConnectionId id = 0;
    for (const TransportEvent& event : serverEvents) {
      if (event.kind == TransportEvent::Kind::Connected) id = event.connection;
    }
    return id;
  }

  void PollAll() {
    // The growth of the list during one server poll is the number of events that poll reported.
    const std::size_t before = serverEvents.size();
    server->Poll(serverEvents);
    largestServerPoll = std::max(largestServerPoll, serverEvents.size() - before);
    for (auto& client : clients) client->transport.Poll(client->events);
    if (alsoPoll) alsoPoll();
  }

  // Polls until `done` holds; false if it does not within a bound that only a fault reaches.
  bool Pump(const std::function<bool()>& done) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < giveUp) {
      PollAll();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::microseconds(20));  // lets the kernel move the bytes
    }
    return false;
  }

  // Polls a fixed number of rounds, to show that nothing more happens.
  void Settle(int rounds = 50) {
    for (int i = 0; i < rounds; ++i) {
      PollAll();
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }

  std::unique_ptr<TlsServerTransport> server;
  std::vector<TransportEvent> serverEvents;
  std::size_t largestServerPoll = 0;
  // Held by pointer so that references from AddClient stay valid as the vector grows.
  std::vector<std::unique_ptr<ClientUnderTest>> clients;
  // Polls extra peers each round. It often captures locals by reference, so reset it before they
  // go out of scope if polling continues.
  std::function<void()> alsoPoll;
};

}  // namespace net::testing
