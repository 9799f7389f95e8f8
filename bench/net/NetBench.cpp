#include <benchmark/benchmark.h>

#include "BenchObjects.h"
#include "PlayerShape.h"
#include "engine/Runtime.h"
#include "net/InMemoryClientTransport.h"
#include "net/InMemoryServerTransport.h"
#include "net/NetworkClient.h"
#include "net/NetworkServer.h"

namespace {

using networkingtest::PlayerShape;

constexpr net::AssetId kPlayerAsset = 22;

void BuildPlayer(engine::GameObject& root) {
  root.AddComponent<net::NetworkObject>(kPlayerAsset);
  root.AddComponent<PlayerShape>().syncInterval = 0;
}

// The player class object alone: the server's delta of one changed field (the balance) is
// written, then read and applied on a replica, its hook included.
void BM_PlayerDeltaEncodeAndApply(benchmark::State& state) {
  PlayerShape server;
  PlayerShape replica;
  net::NetworkWriter writer;
  int balance = 500;
  for (auto _ : state) {
    server.balance = ++balance;
    writer.Reset();
    server.SerializeSyncVars(writer, false);
    server.ClearAllDirtyBits();
    net::NetworkReader reader(writer.data());
    replica.DeserializeSyncVars(reader, false);
    benchmark::DoNotOptimize(replica.balanceHookCalls);
  }
}
BENCHMARK(BM_PlayerDeltaEncodeAndApply);

// The same change through the whole stack: the server's tick packs the state message and
// sends it over the in-memory transport; the client takes it, dispatches it and applies it.
void BM_PlayerDeltaServerToClient(benchmark::State& state) {
  net::InMemoryNetwork network;
  engine::Runtime runtime;
  net::NetworkServer server(std::make_unique<net::InMemoryServerTransport>(network));
  std::string error;
  server.Listen("", 7000, error);
  net::NetworkClient client(std::make_unique<net::InMemoryClientTransport>(network));
  client.RegisterTemplate(kPlayerAsset, &BuildPlayer);
  client.Connect("", 7000);
  const auto pump = [&] {
    for (int i = 0; i < 3; ++i) {
      server.Poll();
      client.Poll();
    }
  };
  pump();
  client.Ready();
  pump();
  engine::GameObject& player = engine::Instantiate(&BuildPlayer);
  server.GivePlayerObject(*server.connections().begin()->second, player);
  pump();
  auto& serverPlayer = *player.GetComponent<PlayerShape>();
  const auto& replica = *client.localPlayer()->GetComponent<PlayerShape>();
  int balance = 500;
  for (auto _ : state) {
    serverPlayer.balance = ++balance;
    server.SendDirtyState();
    client.Poll();
  }
  if (replica.balance.value() != balance) state.SkipWithError("the delta did not arrive");
}
BENCHMARK(BM_PlayerDeltaServerToClient);

// One server tick after one field changed, with 1,000 ready connections observing the object.
void BM_ServerTickToObservers(benchmark::State& state) {
  const auto observers = static_cast<std::size_t>(state.range(0));
  net::InMemoryNetwork network;
  engine::Runtime runtime;
  net::NetworkServer server(std::make_unique<net::InMemoryServerTransport>(network));
  std::string error;
  server.Listen("", 7001, error);
  std::vector<std::unique_ptr<net::InMemoryClientTransport>> clients;
  net::NetworkWriter ready;
  net::PackMessage(ready, net::ReadyMessage{});
  for (std::size_t i = 0; i < observers; ++i) {
    clients.push_back(std::make_unique<net::InMemoryClientTransport>(network));
    clients.back()->Connect("", 7001);
    clients.back()->Send(ready.data());
  }
  server.Poll();
  engine::GameObject& object = engine::Instantiate(&netbench::BuildEcho);
  server.Spawn(object);
  auto& echo = *object.GetComponent<netbench::EchoPlayer>();
  std::vector<net::TransportEvent> events;
  const auto drain = [&] {
    for (auto& client : clients) {
      events.clear();
      client->Poll(events);
    }
  };
  drain();
  if (object.GetComponent<net::NetworkObject>()->observers().size() != observers) state.SkipWithError("not every connection observes");
  int value = 0;
  for (auto _ : state) {
    echo.value = ++value;
    server.SendDirtyState();
    state.PauseTiming();
    drain();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ServerTickToObservers)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
