#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "Core/AuthenticationData.h"
#include "Core/CardsEnum.h"
#include "Core/DeckSizeEnum.h"
#include "FirebaseClient/FirebaseObjects.h"
#include "Networking/Poker/PokerTableController.h"
#include "Networking/Poker/PokerTablePlayer.h"
#include "Networking/Poker/PokerTablePlayerData.h"
#include "Networking/TableBackendWrites.h"
#include "engine/Random.h"
#include "support/TableTestHarness.h"

namespace pokertest {

// The backend as the chip invariant sees it: account totals (each user starts with what he
// was admitted with), escrows, the house's commission, and the records of finished games. A
// buy-in is debited into the escrow at once when the account covers it, refused otherwise, and
// answered a frame later.
class PokerBackend final : public TableBackendWrites {
 public:
  std::map<std::string, std::int64_t> accounts;
  std::int64_t commission = 0;
  std::map<std::string, std::int64_t> playerCommission;
  std::map<std::string, std::pair<int, int>> games;  // played, won
  std::vector<MatchHistory> matches;
  std::int64_t returnedToAccounts = 0;
  // Chips taken from accounts whose answer has not reached the table yet.
  std::shared_ptr<std::int64_t> debitsInFlight = std::make_shared<std::int64_t>(0);
  int refusedDebits = 0;

  // Escrows by user id.
  std::map<std::string, std::int64_t> escrows;

  void OpenEscrow(const net::Guid&, const std::string& userId) override { escrows.try_emplace(userId, 0); }
  tasks::Task<bool> TakeBalance(const net::Guid& tableId, const std::string& userId, std::int64_t amount) override;
  void CommitMoney(const TableMoneyCommit& commit) override;
  void UpdateOnlineTime(const std::string&, std::chrono::system_clock::time_point) override {}
  void SetActiveGame(const std::string&, const std::optional<net::Guid>&) override {}
  void UpdatePlayersCount(const net::Guid&, int, int) override {}

  // The table server died: nothing it still writes arrives.
  void Crash() { crashed = true; }
  bool crashed = false;
  // What a server that opens the table again does first: every escrow back to its account.
  void ReturnEscrows();
  std::int64_t EscrowsTotal() const;
  std::int64_t AccountsTotal() const;
};

// Answers the queued draws first (each taken modulo the bound), then 0: a test fixes the
// dealer and the cards.
class ScriptedRandomSource final : public engine::RandomSource {
 public:
  explicit ScriptedRandomSource(std::deque<std::uint32_t> draws) : draws_(std::move(draws)) {}
  std::uint32_t Below(std::uint32_t bound) override;

 private:
  std::deque<std::uint32_t> draws_;
};

// The table of the tests: the game's table, plus the server's stop button.
class TestPokerTable final : public PokerTableController {
 public:
  void StopGame() { SetIsPlaying(false); }
  using TableController::MatchHistoryEntries;
  using TableController::RemoveAndDisconnectUserServer;
  using TableController::TerminateServer;
};

// One user's client: a package client with the game's templates.
struct PokerClient {
  std::string userId;
  tabletest::WireClient* wire = nullptr;
  // Every message this client received, when recorded.
  std::vector<std::vector<std::uint8_t>> received;

  // This client's replica of his own player object.
  PokerTablePlayer* Local() const;
  // His replica of another object of the server.
  template <class T>
  T* Replica(const net::NetworkedComponent& serverObject) const {
    net::NetworkObject* replica = wire->client->FindSpawned(serverObject.netId());
    return replica == nullptr ? nullptr : replica->GetComponent<T>();
  }
};

struct PokerTableOptions {
  int blind = 10;
  int minBuyIn = 100;
  int maxBuyIn = 1000;
  int commission = 500;
  int minPlayers = 2;
  int seats = 4;
  int maxTotalPlayers = 8;
  double turnTime = 20;
  double maxInactiveTime = 60;
  int timeToJoin = 30;
  float timeToStartMatch = 1;
  PokerTableController::TemplateSettings templateSettings{};
};

// A swara table on the framework's in-process table server, with wire clients, a recording
// backend and stepped time (frames of 0.25 s).
class PokerFixture {
 public:
  static constexpr double kFrame = tabletest::TableTestHarness::kFrame;

  explicit PokerFixture(const PokerTableOptions& options = {});
  PokerFixture(const PokerFixture&) = delete;
  PokerFixture& operator=(const PokerFixture&) = delete;

  static PokerTableSetup Record(const PokerTableOptions& options);
  TableSettings Settings(const PokerTableOptions& options) const;

  // Connects a user (account `account`), enters him for the table and, unless told otherwise,
  // declares his client ready, which admits him.
  PokerClient& Connect(const std::string& userId, int account = 10000, bool ready = true, bool recordBytes = false);
  // The same for another table of this server (one the test opened through the harness).
  PokerClient& ConnectTo(const TableController& table, const std::string& userId, int account = 10000, bool ready = true,
                         bool recordBytes = false);
  // Connects, seats at `seat` and buys in `buyIn` through the client's commands (answered).
  PokerClient& Seat(const std::string& userId, std::int16_t seat, int buyIn = 100, int account = 10000, bool recordBytes = false);
  // The server's player object of a user at the table.
  PokerTablePlayer* Player(const std::string& userId) const;
  PokerClient* Client(const std::string& userId) const;

  void Pump() { harness.Pump(); }
  void Advance(double seconds) { harness.Advance(seconds); }
  void Frame() { harness.Frame(); }
  // Lets the backend's answers arrive, without time passing.
  void Settle() { harness.Settle(); }
  // Runs frames until the condition holds (at most `seconds`); false when it never did.
  template <class Condition>
  bool RunUntil(Condition condition, double seconds = 60) {
    for (double waited = 0; waited <= seconds; waited += kFrame) {
      if (condition()) return true;
      Frame();
    }
    return condition();
  }
  bool RunUntilPlaying() { return RunUntil([this] { return table->IsPlaying(); }); }
  bool RunUntilBetting() {
    return RunUntil([this] { return table->IsPlaying() && table->CardsAreGiven() && table->CurrentPlayer() != nullptr && table->CurrentPlayer()->isTurnTime; });
  }
  bool RunUntilIdle() { return RunUntil([this] { return !table->IsPlaying(); }); }

  // Every chip of the table's users: accounts, table money, buy-ins in flight, stakes of the
  // running game, the swara bank and the commission taken. Constant while the table lives.
  std::int64_t AllChips() const;
  // The part of them on the table: table money, stakes of the running game, the swara bank.
  std::int64_t TableChips() const;
  // The player objects the table has made that are still alive.
  std::vector<PokerTablePlayer*> LivePlayers() const;

  // Keeps stderr quiet for the fixture's whole life (declared first, so it goes last).
  struct QuietLog {
    QuietLog();
    ~QuietLog();
  } quietLog;
  // Declared before the harness: the recorded bytes outlive the clients that write them.
  std::vector<std::unique_ptr<PokerClient>> clients;
  tabletest::TableTestHarness harness;
  std::shared_ptr<PokerBackend> backend = std::make_shared<PokerBackend>();
  TestPokerTable* table = nullptr;
  engine::Ref<TestPokerTable> tableRef;
  std::vector<engine::Ref<PokerTablePlayer>> createdPlayers;
};

// The draws that make a fresh deck of `size` deal `cards` in this order.
std::deque<std::uint32_t> DrawsFor(DeckSizeEnum size, const std::vector<CardsEnum>& cards);

// A remote call a client received: the object, the class object, the call id and its payload.
struct ReceivedCall {
  std::size_t message = 0;  // index among the client's received messages
  std::uint32_t netId = 0;
  std::uint8_t componentIndex = 0;
  std::uint16_t callId = 0;
  std::vector<std::uint8_t> payload;
};
std::vector<ReceivedCall> RemoteCallsIn(const std::vector<std::vector<std::uint8_t>>& received);

// The entries of a finished or running game as (index, action, value) triples.
using HistoryLine = std::tuple<int, MatchActionEnum, int>;
std::vector<HistoryLine> HistoryOf(const std::vector<MatchHistoryEntry>& entries);

}  // namespace pokertest
