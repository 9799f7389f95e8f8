#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Chat/ChatManager.h"
#include "FirebaseClient/FirebaseObjects.h"
#include "Networking/Poker/PokerGame.h"
#include "Networking/TableNetworkCalls.h"
#include "engine/Log.h"
#include "net/InMemoryClientTransport.h"
#include "net/NetworkMessage.h"
#include "net/NetworkServer.h"
#include "net/NetworkWriter.h"
#include "net/ProtocolMessages.h"
#include "support/TableTestHarness.h"

namespace {

using tabletest::TableTestHarness;
constexpr int kSeats = 6;

// A table server with `tableCount` swara tables of six admitted users each, every user on a
// bare transport (no replicas: only the server's work is measured). Each user's chat command
// is packed once, as his client would send it.
class ChatServer {
 public:
  explicit ChatServer(int tableCount) {
    engine::Log::SetStderrEnabled(false);
    harness.tables->RegisterTableTemplate(TableGameMode::Poker36, PokerGame::kPoker36TableAsset, &PokerGame::BuildPoker36Table);
    harness.server().SetClock([this] { return now; });
    for (int t = 0; t < tableCount; ++t) OpenTable(t);
  }

  // One user's command reaches the server: the poll reads it, checks the sender and relays the
  // text to the table's six clients. Returns the seconds the server spent.
  double Relay(std::size_t sender) {
    // A second apart: the rate limit lets every item through, as it does for people.
    now += 1;
    users[sender].transport->Send(users[sender].command.data());
    const auto begin = std::chrono::steady_clock::now();
    harness.server().Poll();
    const auto end = std::chrono::steady_clock::now();
    Drain(sender - sender % kSeats);
    return std::chrono::duration<double>(end - begin).count();
  }
  // A poll with nothing to read, for comparison.
  double IdlePoll() {
    const auto begin = std::chrono::steady_clock::now();
    harness.server().Poll();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  }

  std::size_t userCount() const { return users.size(); }
  std::size_t delivered = 0;

 private:
  struct User {
    std::unique_ptr<net::InMemoryClientTransport> transport;
    net::NetworkWriter command;
  };

  void OpenTable(int t) {
    TableSettings settings = TableTestHarness::Settings();
    settings.maxPlayers = kSeats;
    settings.maxTotalPlayers = kSeats;
    PokerTableSetup record;
    record.Mode = TableGameMode::Poker36;
    record.MaxPlayers = kSeats;
    record.Blind = 10;  // no game is played: the buy-in limits stay at their defaults
    settings.gameSettings = record;
    TableController& table = *harness.tables->CreateTable(settings).table;
    const std::size_t first = users.size();
    for (int seat = 0; seat < kSeats; ++seat) {
      users.push_back(User{std::make_unique<net::InMemoryClientTransport>(harness.network), {}});
      users.back().transport->Connect("", 7777);
    }
    harness.server().Poll();
    auto conn = harness.server().connections().rbegin();
    std::vector<net::ClientConnection*> arrived;
    for (std::size_t i = first; i < users.size(); ++i, ++conn) arrived.insert(arrived.begin(), conn->second.get());
    for (int seat = 0; seat < kSeats; ++seat) {
      net::ClientConnection& connection = *arrived[static_cast<std::size_t>(seat)];
      connection.SetAuthenticationData(TableTestHarness::User("t" + std::to_string(t) + "s" + std::to_string(seat)));
      harness.tables->AddPendingPlayerConnection(connection, table.TableID());
      harness.server().SetClientReady(connection);
      harness.tables->OnServerReady(connection);
    }
    ChatManager& chat = *table.ChatManager();
    net::NetworkWriter payload;
    net::Write(payload, std::optional<std::string>("Привіт усім, good luck!"));
    for (std::size_t i = first; i < users.size(); ++i) {
      net::PackMessage(users[i].command, net::CommandMessage{chat.netId(), chat.componentIndex(),
                                                               TableNetworkCalls::SendChatMessageCmd.signature.wireId(), payload.data()});
    }
    Drain(first);
  }

  void Drain(std::size_t firstOfTable) {
    for (std::size_t i = firstOfTable; i < firstOfTable + kSeats; ++i) {
      events.clear();
      users[i].transport->Poll(events);
      delivered += events.size();
    }
  }

 public:
  TableTestHarness harness;

 private:
  double now = 1000;
  std::vector<User> users;
  std::vector<net::TransportEvent> events;
};

// The server's cost of relaying one chat text, from the poll that reads the command to the six
// messages queued for the table's clients: with one table, and with a thousand tables' worth of
// connections open on the server, the senders taken in turn from every table (each item finds
// its table's memory cold) or from one table only.
void BM_RelayChatMessage(benchmark::State& state) {
  ChatServer server(static_cast<int>(state.range(0)));
  std::size_t sender = 0;
  const std::size_t deliveredBefore = server.delivered;
  for (auto _ : state) {
    state.SetIterationTime(server.Relay(sender));
    sender = (sender + 7) % (state.range(1) != 0 ? static_cast<std::size_t>(kSeats) : server.userCount());
  }
  state.counters["connections"] = static_cast<double>(server.harness.server().connections().size());
  state.counters["delivered_per_item"] = static_cast<double>(server.delivered - deliveredBefore) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RelayChatMessage)
    ->ArgNames({"tables", "one_table"})
    ->Args({1, 1})
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// The same server's poll when nothing arrives: the part of the figure above that is not the chat's.
void BM_IdlePoll(benchmark::State& state) {
  ChatServer server(static_cast<int>(state.range(0)));
  for (auto _ : state) state.SetIterationTime(server.IdlePoll());
}
BENCHMARK(BM_IdlePoll)->Arg(1)->Arg(1000)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
