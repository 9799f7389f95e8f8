/*
 * Times one SendDirtyState call that carries a single changed field to many in-memory clients. The
 * clients are bare transports that send the ready message by hand, so no object is built or
 * updated on the client side. Setup runs once; after that an iteration changes the field, sends,
 * and empties the clients' queues with the clock stopped.
 */
#include <benchmark/benchmark.h>

#include "BenchObjects.h"
#include "engine/Runtime.h"
#include "net/InMemoryClientTransport.h"
#include "net/InMemoryServerTransport.h"
#include "net/NetworkServer.h"

namespace {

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
    // Reading a thousand queues is client work and stays out of the figure; without it the sent
    // messages would pile up from tick to tick.
    state.PauseTiming();
    drain();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ServerTickToObservers)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
