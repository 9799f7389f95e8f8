/*
 * Measures the latency of a command and the state change it triggers, over TLS sockets with both
 * ends in one thread. Setup goes through connecting, readiness and spawning the player, each
 * awaited with pollUntil because the next step needs its result. Then an iteration sends a new
 * value, polls until the client's replica holds it, and keeps the time for the percentiles.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "BenchObjects.h"
#include "engine/Runtime.h"
#include "net/NetworkClient.h"
#include "net/NetworkServer.h"
#include "net/tls/TlsClientTransport.h"
#include "net/tls/TlsServerTransport.h"

namespace {

// A command over TLS on loopback, until the delta it causes has been applied on the client:
// client and server are polled in turn, as two frame loops would be, without waiting.
void BM_CommandRoundTripOverTls(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  engine::Runtime runtime;
  auto serverTransport = std::make_unique<net::TlsServerTransport>();
  // Taken before the move, which leaves the unique_ptr empty; the transport itself stays where it
  // is, so the reference holds while the server owns it.
  net::TlsServerTransport& tls = *serverTransport;
  net::NetworkServer server(std::move(serverTransport));
  std::string error;
  // Port 0 lets the system pick a free port, which server.port() then gives to the client.
  if (!server.Listen("127.0.0.1", 0, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  net::TlsClientSettings settings;
  settings.pinnedFingerprint = tls.fingerprint();
  net::NetworkClient client(std::make_unique<net::TlsClientTransport>(settings));
  client.RegisterTemplate(netbench::kEchoAsset, &netbench::BuildEcho);
  client.Connect("127.0.0.1", server.port());

  // Gives up after ten seconds and returns false, so a lost message ends the run with an error and
  // not a hang.
  const auto pollUntil = [&](const auto& done) {
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!done() && Clock::now() < deadline) {
      server.Poll();
      server.SendDirtyState();
      client.Poll();
    }
    return done();
  };
  if (!pollUntil([&] { return client.isConnected() && client.connection()->isAuthenticated(); })) {
    state.SkipWithError("the client did not connect");
    return;
  }
  client.Ready();
  if (!pollUntil([&] { return !server.connections().empty() && server.connections().begin()->second->isReady(); })) {
    state.SkipWithError("the client did not get ready");
    return;
  }
  engine::GameObject& player = engine::Instantiate(&netbench::BuildEcho);
  server.GivePlayerObject(*server.connections().begin()->second, player);
  if (!pollUntil([&] { return client.localPlayer() != nullptr; })) {
    state.SkipWithError("the player was not spawned");
    return;
  }
  auto& replica = *client.localPlayer()->GetComponent<netbench::EchoPlayer>();

  std::vector<double> samples;
  int value = 0;
  for (auto _ : state) {
    // A value not used before, so the replica can't match until this iteration's own delta
    // arrives.
    const int expected = ++value;
    const auto start = Clock::now();
    replica.SetCmd(expected);
    if (!pollUntil([&] { return replica.value.value() == expected; })) {
      state.SkipWithError("the delta did not come back");
      return;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    samples.push_back(seconds);
    state.SetIterationTime(seconds);
  }
  std::sort(samples.begin(), samples.end());
  // With 5000 sorted samples, p = 0.99 gives index 4950; the min keeps p = 1 on the last sample
  // instead of one past it.
  const auto percentile = [&](double p) { return samples[std::min(samples.size() - 1, static_cast<std::size_t>(p * static_cast<double>(samples.size())))]; };
  state.counters["p50_us"] = percentile(0.50) * 1e6;
  state.counters["p99_us"] = percentile(0.99) * 1e6;
}
BENCHMARK(BM_CommandRoundTripOverTls)->UseManualTime()->Iterations(5000)->Unit(benchmark::kMicrosecond);

}  // namespace
