// The game's player object on the wire: one changed field (the balance) as a delta, alone and
// through the whole server-to-client stack.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "Networking/Poker/PokerTablePlayer.h"
#include "engine/GameObject.h"
#include "engine/Runtime.h"
#include "net/ClientConnection.h"
#include "net/InMemoryClientTransport.h"
#include "net/InMemoryNetwork.h"
#include "net/InMemoryServerTransport.h"
#include "net/NetworkClient.h"
#include "net/NetworkObject.h"
#include "net/NetworkServer.h"

namespace {

constexpr net::AssetId kPlayerAsset = 22;

void BuildPlayer(engine::GameObject& root) {
  root.AddComponent<net::NetworkObject>(kPlayerAsset);
  root.AddComponent<PokerTablePlayer>().syncInterval = 0;
}

// The server's delta of the balance is written, then read and applied on a replica, its hook
// included.
void BM_PlayerDeltaEncodeAndApply(benchmark::State& state) {
  PokerTablePlayer server;
  PokerTablePlayer replica;
  net::NetworkWriter writer;
  int balance = 500;
  for (auto _ : state) {
    server.balance = ++balance;
    writer.Reset();
    server.SerializeSyncVars(writer, false);
    server.ClearAllDirtyBits();
    net::NetworkReader reader(writer.data());
    replica.DeserializeSyncVars(reader, false);
    benchmark::DoNotOptimize(replica.balance.value());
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
  auto& serverPlayer = *player.GetComponent<PokerTablePlayer>();
  const auto& replica = *client.localPlayer()->GetComponent<PokerTablePlayer>();
  int balance = 500;
  for (auto _ : state) {
    serverPlayer.balance = ++balance;
    server.SendDirtyState();
    client.Poll();
  }
  if (replica.balance.value() != balance) state.SkipWithError("the delta did not arrive");
}
BENCHMARK(BM_PlayerDeltaServerToClient);

}  // namespace
