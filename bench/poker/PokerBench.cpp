// Whole swara games played on the table server without a network: six seated players whose
// connections observe nothing, the table ticked frame by frame, every move made on the server.
//   games per second on one core   target >= 20,000
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "Core/AuthenticationData.h"
#include "FirebaseClient/FirebaseObjects.h"
#include "Networking/Poker/PokerGame.h"
#include "Networking/Poker/PokerTableController.h"
#include "Networking/Poker/PokerTablePlayer.h"
#include "Networking/Poker/PokerTablePlayerData.h"
#include "Networking/TableBackendWrites.h"
#include "Networking/TablesManager.h"
#include "engine/Drivers.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Runtime.h"
#include "engine/Time.h"
#include "net/ClientConnection.h"
#include "net/InMemoryClientTransport.h"
#include "net/InMemoryNetwork.h"
#include "net/InMemoryServerTransport.h"
#include "net/NetworkClient.h"
#include "net/NetworkManager.h"

namespace {

constexpr std::uint16_t kPort = 7777;
constexpr int kSeats = 6;

// Takes every write and keeps only the number of finished games.
class NullBackend final : public TableBackendWrites {
 public:
  // Sums the matches of every commit, as one commit can carry several or none.
  std::int64_t matches = 0;

  void OpenEscrow(const net::Guid&, const std::string&) override {}
  // Already complete with true, so taking a balance succeeds without a frame of waiting.
  tasks::Task<bool> TakeBalance(const net::Guid&, const std::string&, std::int64_t) override { return tasks::Task<bool>::FromResult(true); }
  void CommitMoney(const TableMoneyCommit& commit) override { matches += static_cast<std::int64_t>(commit.matches.size()); }
  void UpdateOnlineTime(const std::string&, std::chrono::system_clock::time_point) override {}
  void SetActiveGame(const std::string&, const std::optional<net::Guid>&) override {}
  void UpdatePlayersCount(const net::Guid&, int, int) override {}
};

// The table server's callbacks go to the tables manager.
class BenchNetworkManager final : public net::NetworkManager {
 public:
  // Must be set before the server starts, since the callbacks below use it without a null check.
  TablesManager* tables = nullptr;

 protected:
  void OnServerDisconnect(net::ClientConnection& connection) override { tables->OnServerDisconnect(connection); }
  void OnServerReady(net::ClientConnection& connection) override {
    net::NetworkManager::OnServerReady(connection);
    tables->OnServerReady(connection);
  }
  void OnStartServer() override { tables->OnStartServer(); }
};

// One table with six seated players, built completely by the constructor and then played game by
// game. The server, the table and the clients run in this thread, and time moves only when driver_
// steps.
class BenchTable {
 public:
  BenchTable() {
    engine::Log::SetStderrEnabled(false);
    engine::GameObject& root = engine::CreateGameObject("Network");
    tables_ = &root.AddComponent<TablesManager>();
    manager_ = &root.AddComponent<BenchNetworkManager>();
    // The manager is wired up before StartServer, which uses the port and the transport factory
    // and reaches tables through OnStartServer.
    manager_->tables = tables_;
    manager_->port = kPort;
    manager_->serverTransportFactory = [this] { return std::make_unique<net::InMemoryServerTransport>(network_); };
    tables_->SetBackendWrites(backend_);
    PokerGame::Register(*tables_);
    manager_->StartServer();
    driver_.Step();

    PokerTableSetup record;
    record.Mode = TableGameMode::Poker36;
    record.MaxPlayers = kSeats;
    record.Blind = 10;
    record.MinBuyIn = 100;
    record.MaxBuyIn = 1000;
    record.Commission = 250;
    TableSettings settings;
    settings.id = net::Guid::NewGuid();
    settings.mode = TableGameMode::Poker36;
    settings.maxPlayers = kSeats;
    settings.maxTotalPlayers = kSeats;
    settings.timeToJoin = 5;
    // Limits this large keep timeouts out of the games: a turn ends because Move acts, not because
    // its time ran out. The termination time, a year ahead, likewise keeps the table open.
    settings.turnTime = 1e9;
    settings.maxInactiveTime = 1e9;
    settings.timeToStartMatch = 1;
    settings.terminationTime = engine::Time::UtcNow() + std::chrono::hours(24 * 365);
    settings.gameSettings = record;
    // Null if the created table is not a PokerTableController; the game is registered above,
    // before a table of its mode is asked for.
    table_ = dynamic_cast<PokerTableController*>(tables_->CreateTable(settings).table.get());

    for (int seat = 0; seat < kSeats; ++seat) Admit(seat);
    // From here on nobody observes anything: the games run on the server alone.
    for (const auto& [id, connection] : manager_->server()->connections()) manager_->server()->SetClientNotReady(*connection);
  }

  // Total since construction, so a caller that wants its own share takes the difference of two
  // readings.
  std::int64_t SettledGames() const { return backend_->matches; }

  // Frames until a game has started and been played to its end.
  void PlayOneGame() {
    while (!table_->IsPlaying()) driver_.Step();
    // Frames are needed to deal and to finish a game, but not between moves. The inner loop
    // therefore makes move after move within one frame, and returns to stepping once the cards are
    // not given, the game is finishing or it is over.
    while (table_->IsPlaying()) {
      driver_.Step();
      while (table_->IsPlaying() && !table_->IsFinishingGame() && table_->CardsAreGiven()) Move();
    }
  }

 private:
  // Takes one player from connecting to an approved seat. Connecting is pumped first so that the
  // server has the connection; identity and table are attached before the client says it is ready,
  // and the player exists only after that second pump.
  void Admit(int seat) {
    const std::string userId = "user" + std::to_string(seat);
    auto client = std::make_unique<net::NetworkClient>(std::make_unique<net::InMemoryClientTransport>(network_));
    client->Connect("", kPort);
    Pump(*client);
    // The newest connection is taken to be the last in the map, which works because players are
    // admitted one at a time.
    const std::shared_ptr<net::ClientConnection> connection = manager_->server()->connections().rbegin()->second;
    AuthenticationData user;
    user.userId = userId;
    user.nickname = userId;
    user.initialBalance = 2'000'000'000;
    connection->SetAuthenticationData(user);
    tables_->AddPendingPlayerConnection(*connection, table_->TableID());
    client->Ready();
    Pump(*client);
    auto& player = dynamic_cast<PokerTablePlayer&>(*table_->FindPlayer(userId));
    table_->PlayerWantsToJoinTable(player, static_cast<std::int16_t>(seat));
    // A buy-in of 500 lies within the table's 100 to 1000 and is worth 50 blinds.
    table_->ApproveJoinServer(player, 500);
    // Kept for the life of the table, so the connection isn't dropped when this method returns.
    clients_.push_back(std::move(client));
  }

  // Carries messages both ways without waiting. The client is polled twice a round: once for what
  // the server's poll produced, once for the state sent after it. Three rounds leave room for
  // exchanges that need an answer to an answer.
  void Pump(net::NetworkClient& client) {
    for (int round = 0; round < 3; ++round) {
      manager_->server()->Poll();
      client.Poll();
      manager_->server()->SendDirtyState();
      client.Poll();
    }
  }

  // A mix of every move, so that games see dark and open play, raises, all-ins and falls.
  void Move() {
    // No move is made without a current player whose turn is running.
    PokerTablePlayer* player = table_->CurrentPlayer();
    if (player == nullptr || !player->isTurnTime) return;
    const PokerMoves moves = player->data->availableMoves;
    const int roll = static_cast<int>(random_.Below(100));
    // A move that isn't available passes the roll down to the next branch. With everything
    // available the shares are 25, 20, 35, 5 and 15 percent, and nobody falls. A roll of 10
    // without ViewCards tries Raise next; a roll of 90 can only be a dark check, or else a fall.
    if (roll < 25 && Can(moves, PokerMoves::ViewCards)) {
      table_->ViewCardsServer();
    } else if (roll < 45 && Can(moves, PokerMoves::Raise)) {
      table_->RaiseServer(player->data->minRaise);
    } else if (roll < 80 && Can(moves, PokerMoves::Match)) {
      table_->MatchServer();
    } else if (roll < 85 && Can(moves, PokerMoves::AllIn)) {
      table_->AllInServer();
    } else if (Can(moves, PokerMoves::DarkCheck)) {
      table_->DarkCheckServer();
    } else {
      table_->FallServer();
    }
  }

  // The network outlives the runtime, whose objects close their connections on it.
  net::InMemoryNetwork network_;
  // Shared with the tables manager; kept here as well so that the match count can be read.
  std::shared_ptr<NullBackend> backend_ = std::make_shared<NullBackend>();
  engine::Runtime runtime_;
  // Holds on to runtime_, so it has to be declared after it and is destroyed before it.
  engine::ManualDriver driver_{runtime_, 10.0};
  // Fixed seeds make the dealing and the choice of moves repeatable between runs. The moves have a
  // source of their own, so a roll takes no number from the dealing.
  engine::ScopedRandomSource dealing_{std::make_unique<engine::SeededRandomSource>(7)};
  engine::SeededRandomSource random_{11};
  // These three only point at objects made through the engine and the tables manager; nothing here
  // deletes them.
  TablesManager* tables_ = nullptr;
  BenchNetworkManager* manager_ = nullptr;
  PokerTableController* table_ = nullptr;
  // Declared last and so destroyed first, while the network and the runtime they talk to still
  // exist.
  std::vector<std::unique_ptr<net::NetworkClient>> clients_;
};

// Plays one whole game per iteration on a single table, which is built once outside the timing.
// The settled counter is matches committed per game played: 5000 matches after 5000 games give 1,
// and a lower figure means that some games ended without a commit.
void BM_WholeGamesOnTheServer(benchmark::State& state) {
  BenchTable table;
  const std::int64_t before = table.SettledGames();
  for (auto _ : state) table.PlayOneGame();
  state.SetItemsProcessed(state.iterations());
  // Every game dealt and settled, not just started.
  state.counters["settled"] = static_cast<double>(table.SettledGames() - before) / static_cast<double>(state.iterations());
  state.counters["games/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WholeGamesOnTheServer)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
