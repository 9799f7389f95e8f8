/*
 * Measures the TLS transports by themselves, without the object layer: round-trip time beside idle
 * connections, bulk throughput to one client, and the rate of new handshakes. Each benchmark owns
 * a Loopback, takes clients from it and waits until they are connected before it relies on them.
 * Server and clients share one thread, so nothing moves unless the code polls, and every wait is a
 * loop that polls both ends in turn. Event vectors are reused between polls and cleared by the
 * caller.
 */
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

#include "net/tls/TlsClientGroup.h"
#include "net/tls/TlsClientTransport.h"
#include "net/tls/TlsServerTransport.h"

namespace net {
namespace {

using Clock = std::chrono::steady_clock;
using Kind = TransportEvent::Kind;

// Owns a server on a free loopback port and makes clients that pin its fingerprint. The
// constructor throws if the server can't start, so a Loopback that exists has a started server.
class Loopback {
 public:
  Loopback() {
    std::string error;
    if (!server_.Start("127.0.0.1", 0, error)) throw std::runtime_error(error);
  }

  // Starts the connection but doesn't wait for it: the handshake needs both ends polled, which
  // AwaitConnections does. Clients given the same group share it; without one the transport gets a
  // null group.
  std::unique_ptr<TlsClientTransport> NewClient(std::shared_ptr<TlsClientGroup> group = nullptr) {
    TlsClientSettings settings;
    settings.pinnedFingerprint = server_.fingerprint();
    auto client = std::make_unique<TlsClientTransport>(settings, std::move(group));
    client->Connect("127.0.0.1", server_.port());
    return client;
  }

  // Polls until the server has reported `count` more connections.
  void AwaitConnections(std::size_t count, const std::vector<TlsClientTransport*>& clients) {
    // Counts only the connections reported during this call, so a caller passes the number of
    // clients it has started since the last call. A count of 0 skips the loop and returns at once
    // if there are no clients.
    std::size_t connected = 0;
    std::vector<TransportEvent> events;
    while (connected < count) {
      server_.Poll(events);
      for (const TransportEvent& event : events) connected += event.kind == Kind::Connected;
      // A disconnect would leave the count short and the loop waiting, so it is turned into an
      // exception. This goes for any connection of the server, not only the new ones.
      for (const TransportEvent& event : events) {
        if (event.kind == Kind::Disconnected) throw std::runtime_error("lost a connection: " + event.error);
      }
      events.clear();
      for (TlsClientTransport* client : clients) client->Poll(events);
      for (const TransportEvent& event : events) {
        if (event.kind == Kind::Disconnected) throw std::runtime_error("refused: " + event.error);
      }
      events.clear();
    }
    // The server can report a connection before the client has read the last of the handshake, so
    // each client is polled until it too says it is connected.
    for (TlsClientTransport* client : clients) {
      while (!client->connected()) client->Poll(events);
    }
  }

  TlsServerTransport& server() { return server_; }

 private:
  TlsServerTransport server_;
};

// Heap in use, in KiB (kernel socket buffers are not counted).
double HeapInUseKiB() { return static_cast<double>(mallinfo2().uordblks) / 1024.0; }

// Sorts the caller's samples in place, then reads the percentiles by index. The index is cut down
// to a whole number: with 1000 samples, 0.99 * 999 = 989.01 gives index 989. No samples means no
// counters.
void ReportPercentiles(benchmark::State& state, std::vector<double>& microseconds) {
  if (microseconds.empty()) return;
  std::sort(microseconds.begin(), microseconds.end());
  const auto at = [&](double q) { return microseconds[static_cast<std::size_t>(q * static_cast<double>(microseconds.size() - 1))]; };
  state.counters["mean_us"] = std::accumulate(microseconds.begin(), microseconds.end(), 0.0) / static_cast<double>(microseconds.size());
  state.counters["p50_us"] = at(0.50);
  state.counters["p99_us"] = at(0.99);
  state.counters["max_us"] = microseconds.back();
}

// A command's round trip: the client sends 32 bytes, the server answers 64, both polled tightly
// as a frame loop would; the argument is how many other, idle connections the server holds.
void BM_TlsRoundTrip(benchmark::State& state) {
  Loopback loopback;
  auto idleGroup = std::make_shared<TlsClientGroup>();
  // Read after the group is made, so the group's initial allocation isn't charged to the idle
  // pairs.
  const double heapBefore = HeapInUseKiB();
  std::vector<std::unique_ptr<TlsClientTransport>> idle;
  std::vector<TlsClientTransport*> waiting;
  for (std::int64_t i = 0; i < state.range(0); ++i) {
    idle.push_back(loopback.NewClient(idleGroup));
    waiting.push_back(idle.back().get());
    // Connects in batches of 500 to limit how many handshakes are open at once. 6000 clients make
    // 12 full batches, and the call after the loop then has nothing left to wait for.
    if (waiting.size() == 500) {
      loopback.AwaitConnections(waiting.size(), waiting);
      waiting.clear();
    }
  }
  loopback.AwaitConnections(waiting.size(), waiting);
  if (state.range(0) > 0) {
    // Both ends live in this process: the figure is for one client and its server connection.
    state.counters["KiB_per_idle_pair"] = (HeapInUseKiB() - heapBefore) / static_cast<double>(state.range(0));
  }
  // Made after the heap figure is taken, and outside the idle group, so it counts in neither.
  auto client = loopback.NewClient();
  loopback.AwaitConnections(1, {client.get()});

  const std::vector<std::uint8_t> command(32, 0xC3);
  const std::vector<std::uint8_t> answer(64, 0x5A);
  std::vector<TransportEvent> serverEvents;
  std::vector<TransportEvent> clientEvents;
  std::vector<double> microseconds;
  // Room for 1,048,576 samples up front, so that the vector doesn't grow and copy itself between
  // timed round trips until that many are stored.
  microseconds.reserve(1 << 20);
  for (auto _ : state) {
    const auto start = Clock::now();
    client->Send(command);
    bool answered = false;
    while (!answered) {
      // This poll serves the idle connections as well, which is how their number can show up in
      // the round-trip time.
      loopback.server().Poll(serverEvents);
      for (const TransportEvent& event : serverEvents) {
        if (event.kind == Kind::Data) loopback.server().Send(event.connection, answer);
      }
      serverEvents.clear();
      client->Poll(clientEvents);
      for (const TransportEvent& event : clientEvents) answered = answered || event.kind == Kind::Data;
      clientEvents.clear();
    }
    microseconds.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  ReportPercentiles(state, microseconds);
}
BENCHMARK(BM_TlsRoundTrip)->Arg(0)->Arg(6000)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(2.0);

// Bytes a second from the server to one client: a batch of messages of the argument's size (a
// frame's deltas at 100 bytes, a join's spawns at 64 KiB) queued, flushed, and polled until the
// client has them all.
void BM_TlsThroughput(benchmark::State& state) {
  Loopback loopback;
  auto client = loopback.NewClient();
  loopback.AwaitConnections(1, {client.get()});
  std::vector<TransportEvent> serverEvents;
  TransportConnectionId id = 0;
  // The server side needs the connection's id to send to it, and learns it here from the first
  // Data event. The client sends one byte a round until then; 0 stands for not known yet.
  while (id == 0) {
    client->Send(std::vector<std::uint8_t>(1, 1));
    loopback.server().Poll(serverEvents);
    for (const TransportEvent& event : serverEvents) id = event.kind == Kind::Data ? event.connection : id;
    serverEvents.clear();
    std::vector<TransportEvent> ignored;
    client->Poll(ignored);
  }
  const auto size = static_cast<std::size_t>(state.range(0));
  // About 1 MiB for each iteration: 10485 messages of 100 bytes, or 16 of 64 KiB. The max keeps at
  // least one message for sizes above 1 MiB.
  const std::size_t batch = std::max<std::size_t>(1, (1 << 20) / size);
  const std::vector<std::uint8_t> message(size, 0xA7);
  std::vector<TransportEvent> clientEvents;
  for (auto _ : state) {
    for (std::size_t i = 0; i < batch; ++i) loopback.server().Send(id, message);
    std::size_t received = 0;
    while (received < batch) {
      loopback.server().Poll(serverEvents);
      serverEvents.clear();
      client->Poll(clientEvents);
      for (const TransportEvent& event : clientEvents) received += event.kind == Kind::Data;
      clientEvents.clear();
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * batch * size));
}
BENCHMARK(BM_TlsThroughput)->Arg(100)->Arg(64 * 1024)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// Connections per second that complete the TLS handshake, in batches of concurrent clients. The
// client and the server side share this one thread, so a server alone does about twice as many.
void BM_TlsHandshakes(benchmark::State& state) {
  Loopback loopback;
  auto group = std::make_shared<TlsClientGroup>();
  const auto batch = static_cast<std::size_t>(state.range(0));
  std::vector<double> microseconds;
  for (auto _ : state) {
    const auto start = Clock::now();
    std::vector<std::unique_ptr<TlsClientTransport>> clients;
    std::vector<TlsClientTransport*> pointers;
    for (std::size_t i = 0; i < batch; ++i) {
      clients.push_back(loopback.NewClient(group));
      pointers.push_back(clients.back().get());
    }
    loopback.AwaitConnections(batch, pointers);
    // The batch's time shared out over its connections, so with 100 clients the percentiles
    // compare batch averages and not single handshakes.
    microseconds.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count() /
                           static_cast<double>(batch));
    state.PauseTiming();
    clients.clear();
    std::vector<TransportEvent> events;
    // Lets the server take in the closed connections now, unmeasured. A Disconnected event left
    // over for the next batch would make AwaitConnections throw.
    for (int i = 0; i < 20; ++i) loopback.server().Poll(events);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * batch));
  state.counters["handshakes_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations() * batch), benchmark::Counter::kIsRate);
  ReportPercentiles(state, microseconds);
}
BENCHMARK(BM_TlsHandshakes)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace net

BENCHMARK_MAIN();
