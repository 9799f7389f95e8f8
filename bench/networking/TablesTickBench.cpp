/*
 * Times a whole server frame with many poker tables in play at once. Setup seats six players at
 * each table over in-memory connections, then advances the harness until the games have started;
 * the measured loop only steps the driver. Backend writes go to a counter that answers at once, so
 * no outside storage is part of the figure.
 */
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/Log.h"
#include "net/InMemoryClientTransport.h"
#include "support/TableTestHarness.h"

namespace {

using tabletest::TableTestHarness;

// A backend that only counts, so the tick's own cost is what is measured.
class CountingBackendWrites final : public TableBackendWrites {
 public:
  long writes = 0;
  void OpenEscrow(const net::Guid&, const std::string&) override { ++writes; }
  tasks::Task<bool> TakeBalance(const net::Guid&, const std::string&, std::int64_t) override {
    // The task is already complete and says yes, so a buy-in never waits or fails here.
    ++writes;
    return tasks::Task<bool>::FromResult(true);
  }
  void CommitMoney(const TableMoneyCommit&) override { ++writes; }
  void UpdateOnlineTime(const std::string&, std::chrono::system_clock::time_point) override { ++writes; }
  void SetActiveGame(const std::string&, const std::optional<net::Guid>&) override { ++writes; }
  void UpdatePlayersCount(const net::Guid&, int, int) override { ++writes; }
};

// One frame of a table server with `tables` tables of six seated, approved players each, in
// play: the tables' tick, the network poll and the state send.
void BM_ServerTick(benchmark::State& state) {
  const int tableCount = static_cast<int>(state.range(0));
  constexpr int kSeats = 6;
  engine::Log::SetStderrEnabled(false);
  TableTestHarness harness;
  harness.tables->SetBackendWrites(std::make_shared<CountingBackendWrites>());
  std::vector<std::unique_ptr<net::InMemoryClientTransport>> transports;
  for (int t = 0; t < tableCount; ++t) {
    TableSettings settings = TableTestHarness::Settings();
    settings.maxPlayers = kSeats;
    settings.maxTotalPlayers = kSeats;
    tabletest::TestTableController& table = harness.OpenTable(settings);
    const std::size_t first = transports.size();
    for (int seat = 0; seat < kSeats; ++seat) {
      transports.push_back(std::make_unique<net::InMemoryClientTransport>(harness.network));
      transports.back()->Connect("", 7777);
    }
    harness.server().Poll();
    // The map is walked from its end, over as many connections as this table has just opened, and
    // each is put at the front. arrived thus holds them in map order: for the second table, i runs
    // from 6 to 11 and fills six entries.
    auto conn = harness.server().connections().rbegin();
    std::vector<net::ClientConnection*> arrived;
    for (std::size_t i = first; i < transports.size(); ++i, ++conn) arrived.insert(arrived.begin(), conn->second.get());
    for (int seat = 0; seat < kSeats; ++seat) {
      const std::string userId = "t" + std::to_string(t) + "s" + std::to_string(seat);
      net::ClientConnection& connection = *arrived[static_cast<std::size_t>(seat)];
      // The order matters: the user's identity is set first, the connection is then tied to its
      // table, and only after the ready calls is the player looked up. FindPlayer's result is
      // dereferenced unchecked, so the player must exist by then.
      connection.SetAuthenticationData(TableTestHarness::User(userId));
      harness.tables->AddPendingPlayerConnection(connection, table.TableID());
      harness.server().SetClientReady(connection);
      harness.tables->OnServerReady(connection);
      TablePlayer& player = *table.FindPlayer(userId);
      table.PlayerWantsToJoinTable(player, static_cast<std::int16_t>(seat));
      table.ApproveJoin(player, 100);
    }
  }
  harness.Advance(6);  // every table's countdown runs out: all play
  for (auto _ : state) harness.driver.Step();
  // Shows whether the load was the intended one: with 100 tables, playing should read 100 beside
  // 600 players.
  int playing = 0;
  for (const auto& table : harness.tables->Tables()) playing += table->IsPlaying() ? 1 : 0;
  state.counters["players"] = static_cast<double>(tableCount * kSeats);
  state.counters["playing"] = playing;
  state.counters["connections"] = static_cast<double>(harness.server().connections().size());
}
BENCHMARK(BM_ServerTick)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
