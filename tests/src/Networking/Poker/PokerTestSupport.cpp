/*
 * Runs a real poker table server and its clients inside one process, with a backend of plain maps
 * in place of accounts and storage. PokerFixture registers a test table template, creates the
 * table and connects clients over an in-memory network; tests then send commands through a
 * client's own player and pump the messages. Chips are counted across accounts, debits under way,
 * commission and table, so a test can assert that the total stays put. Scripted draws fix the
 * cards dealt, and recorded bytes can be decoded back into remote calls.
 */
#include "PokerTestSupport.h"

#include <gtest/gtest.h>

#include <bit>

#include "NetTestSupport.h"
#include "Chat/ChatManager.h"
#include "Networking/NetworkMessages.h"
#include "Networking/Poker/PokerGame.h"
#include "Core/CardsDeck.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "net/InMemoryClientTransport.h"
#include "net/MatchInterest.h"
#include "net/NetworkReader.h"
#include "net/NetworkServer.h"
#include "net/ProtocolMessages.h"

namespace pokertest {

// After a crash the debit is refused at once and no chips move. A debit larger than the account is
// counted in refusedDebits before it is attempted; a user without an entry gets one with 0 and so
// counts as refused for any positive amount.
tasks::Task<bool> PokerBackend::TakeBalance(const net::Guid&, const std::string& userId, std::int64_t amount) {
  if (crashed) return tasks::Task<bool>::FromResult(false);
  if (accounts[userId] < amount) ++refusedDebits;
  return tabletest::RecordingBackendWrites::Debit(accounts[userId], escrows[userId], amount, debitsInFlight);
}

// Applies one commit as a whole, or drops it whole after a crash, so accounts and escrows keep the
// state they had when the backend died. Escrow entries are changes added to the balance, not new
// balances.
void PokerBackend::CommitMoney(const TableMoneyCommit& commit) {
  if (crashed) return;
  for (const auto& [userId, amount] : commit.accountCredits) {
    accounts[userId] += amount;
    returnedToAccounts += amount;
  }
  for (const auto& [userId, change] : commit.escrowChanges) escrows[userId] += change;
  commission += commit.tableCommission;
  for (const auto& [userId, value] : commit.playerCommission) playerCommission[userId] += value;
  // The pair holds games played first and games won second, so a won game raises both.
  for (const auto& [userId, won] : commit.gamesPlayed) {
    ++games[userId].first;
    if (won) ++games[userId].second;
  }
  for (const MatchHistory& match : commit.matches) matches.push_back(match);
}

// Works after a crash too, which is when tests use it to see what the escrows still owe. Setting
// each amount to 0 keeps a second call from paying twice.
void PokerBackend::ReturnEscrows() {
  for (auto& [userId, amount] : escrows) {
    accounts[userId] += amount;
    amount = 0;
  }
}

std::int64_t PokerBackend::EscrowsTotal() const {
  std::int64_t total = 0;
  for (const auto& [user, amount] : escrows) total += amount;
  return total;
}

std::int64_t PokerBackend::AccountsTotal() const {
  std::int64_t total = 0;
  for (const auto& [user, balance] : accounts) total += balance;
  return total;
}

// Once the script is used up, each draw is 0. A scripted value is reduced to the bound, so 40 with
// a bound of 36 gives 4; the bound must not be 0 while draws remain.
std::uint32_t ScriptedRandomSource::Below(std::uint32_t bound) {
  if (draws_.empty()) return 0;
  const std::uint32_t draw = draws_.front();
  draws_.pop_front();
  return draw % bound;
}

// Null while the client has no local player object, so a test that calls commands through it needs
// a client that was connected as ready.
PokerTablePlayer* PokerClient::Local() const {
  net::NetworkObject* player = wire->client->localPlayer();
  return player == nullptr ? nullptr : player->GetComponent<PokerTablePlayer>();
}

PokerTableSetup PokerFixture::Record(const PokerTableOptions& options) {
  PokerTableSetup record;
  record.Mode = TableGameMode::Poker36;
  record.Name = "Swara table";
  record.MinPlayers = options.minPlayers;
  record.MaxPlayers = options.seats;
  record.MaxTotalPlayers = options.maxTotalPlayers;
  record.Blind = options.blind;
  record.MinBuyIn = options.minBuyIn;
  record.MaxBuyIn = options.maxBuyIn;
  record.Commission = options.commission;
  return record;
}

// Starts from the harness defaults and overrides what the options name. Seats and player limits go
// both into the general settings and into the poker record, and the two must agree.
TableSettings PokerFixture::Settings(const PokerTableOptions& options) const {
  TableSettings settings = tabletest::TableTestHarness::Settings(options.minPlayers);
  settings.maxPlayers = options.seats;
  settings.maxTotalPlayers = options.maxTotalPlayers;
  settings.turnTime = options.turnTime;
  settings.maxInactiveTime = options.maxInactiveTime;
  settings.timeToJoin = options.timeToJoin;
  settings.timeToStartMatch = options.timeToStartMatch;
  settings.gameSettings = Record(options);
  return settings;
}

// Log output stays off for as long as such an object lives, and the destructor turns it on again.
PokerFixture::QuietLog::QuietLog() { engine::Log::SetStderrEnabled(false); }
PokerFixture::QuietLog::~QuietLog() { engine::Log::SetStderrEnabled(true); }

// The backend and the template must be registered before CreateTable, which builds the table from
// them. The player template keeps a pointer to this fixture, so the fixture has to stay in place
// while players can still be created.
PokerFixture::PokerFixture(const PokerTableOptions& options) {
  harness.tables->SetBackendWrites(backend);
  PokerTableController::TemplateSettings templateSettings = options.templateSettings;
  templateSettings.playerTemplate = [this](engine::GameObject& root) {
    PokerGame::BuildPlayer(root);
    // Keeps a reference to each player built, so chips can still be counted from the players once
    // the table is gone.
    createdPlayers.emplace_back(root.GetComponent<PokerTablePlayer>());
  };
  // Registers the test controller under the asset id of the real table.
  harness.tables->RegisterTableTemplate(TableGameMode::Poker36, PokerGame::kPoker36TableAsset, [templateSettings](engine::GameObject& root) {
    root.SetName("TestPokerTable");
    root.AddComponent<net::NetworkObject>(PokerGame::kPoker36TableAsset);
    root.AddComponent<net::MatchInterest>();
    root.AddComponent<TestPokerTable>().ApplyTemplate(templateSettings);
    root.AddComponent<ChatManager>();
  });
  const TablesManager::TableCreation created = harness.tables->CreateTable(Settings(options));
  table = dynamic_cast<TestPokerTable*>(created.table.get());
  // Unlike the plain table pointer, this reference tells when the table has been destroyed;
  // TableChips relies on it.
  tableRef = table;
}

PokerClient& PokerFixture::Connect(const std::string& userId, int account, bool ready, bool recordBytes) {
  return ConnectTo(*table, userId, account, ready, recordBytes);
}

// Connects a client, then plays the login step by hand: the server side gets its user data and is
// assigned to the table before the client reports ready. With ready false the client stays at that
// point, without a player.
PokerClient& PokerFixture::ConnectTo(const TableController& at, const std::string& userId, int account, bool ready, bool recordBytes) {
  auto entry = std::make_unique<PokerClient>();
  PokerClient& poker = *entry;
  poker.userId = userId;
  auto wire = std::make_unique<tabletest::WireClient>();
  std::unique_ptr<net::ClientTransport> transport;
  if (recordBytes) {
    transport = std::make_unique<nettest::RecordingClientTransport>(harness.network, poker.received);
  } else {
    transport = std::make_unique<net::InMemoryClientTransport>(harness.network);
  }
  wire->client = std::make_unique<net::NetworkClient>(std::move(transport));
  PokerGame::ForEachTemplate([&](net::AssetId id, engine::Template objectTemplate) { wire->client->RegisterTemplate(id, objectTemplate); });
  // The wire is moved into the harness below, but moving the owner leaves the object where it is,
  // so this pointer and the returned reference stay valid as the lists grow.
  tabletest::WireClient* raw = wire.get();
  // Registered before connecting, so that a refusal during the first messages is recorded too.
  wire->client->RegisterHandler<DisconnectMessage>([raw](const DisconnectMessage& message) {
    raw->reasons.push_back(message.reason);
    raw->client->Disconnect();
  });
  poker.wire = raw;
  clients.push_back(std::move(entry));
  harness.clients.push_back(std::move(wire));

  // The count shows whether the server accepted the connection. If it did not grow, there is no
  // server side to authenticate and the step is skipped.
  const std::size_t known = harness.server().connections().size();
  raw->client->Connect("", 7777);
  Pump();
  if (harness.server().connections().size() > known) {
    // Takes the entry with the highest key as the newest connection, which relies on connection
    // ids growing.
    const std::shared_ptr<net::ClientConnection> conn = harness.server().connections().rbegin()->second;
    raw->serverSide = conn;
    conn->SetAuthenticationData(tabletest::TableTestHarness::User(userId, account));
    harness.tables->AddPendingPlayerConnection(*conn, at.TableID());
  }
  // A user who connects again keeps the balance he has; the account argument only opens a new
  // account.
  backend->accounts.try_emplace(userId, account);
  if (ready) {
    raw->client->Ready();
    Pump();
  }
  return poker;
}

// Takes a seat, approves the buy-in and waits. The pump after joining lets the server handle the
// seat before the approval arrives, and Settle lets the account's payment finish, so the money is
// on the table on return.
PokerClient& PokerFixture::Seat(const std::string& userId, std::int16_t seat, int buyIn, int account, bool recordBytes) {
  PokerClient& poker = Connect(userId, account, true, recordBytes);
  poker.Local()->JoinTableCmd(seat);
  Pump();
  poker.Local()->ApproveJoinCmd(buyIn);
  Pump();
  Settle();
  return poker;
}

PokerTablePlayer* PokerFixture::Player(const std::string& userId) const { return dynamic_cast<PokerTablePlayer*>(table->FindPlayer(userId)); }

// Returns the first client with this id. Each connect appends an entry, so after a reconnect the
// older one is found.
PokerClient* PokerFixture::Client(const std::string& userId) const {
  for (const auto& client : clients) {
    if (client->userId == userId) return client.get();
  }
  return nullptr;
}

std::vector<PokerTablePlayer*> PokerFixture::LivePlayers() const {
  std::vector<PokerTablePlayer*> live;
  for (const engine::Ref<PokerTablePlayer>& player : createdPlayers) {
    if (player) live.push_back(player.get());
  }
  return live;
}

// Escrows are left out on purpose: they mirror the money lying on the table, and adding them would
// count it twice. Debits under way are included, as those chips have left the account but not
// reached the table.
std::int64_t PokerFixture::AllChips() const {
  return backend->AccountsTotal() + *backend->debitsInFlight + backend->commission + TableChips();
}

// Without a table the ledger is gone, so the surviving players' balances and pending top-ups are
// added up instead.
std::int64_t PokerFixture::TableChips() const {
  if (!tableRef) {
    std::int64_t chips = 0;
    for (const PokerTablePlayer* player : LivePlayers()) chips += std::int64_t{player->balance} + player->balanceToAdd;
    return chips;
  }
  // The ledger's total; its places, counted afresh, hold exactly that.
  const std::int64_t total = table->Chips().total();
  // Records a failure without stopping the test, so the caller still gets the ledger's total.
  if (table->CountTableChips() != total) ADD_FAILURE() << "the table's places hold " << table->CountTableChips() << ", its ledger " << total;
  return total;
}

// Turns a wanted deal into random draws: each draw is the position of the card among those still
// in the deck, counted from the lowest. With cards 1, 2 and 3 left, card 3 needs draw 2; once card
// 1 has been dealt, it needs draw 1. The cards must be listed in dealing order, each one in the
// deck and named once.
std::deque<std::uint32_t> DrawsFor(DeckSizeEnum size, const std::vector<CardsEnum>& cards) {
  std::uint64_t left = CardsDeck(size).Cards();
  std::deque<std::uint32_t> draws;
  for (const CardsEnum card : cards) {
    // Card values start at 1, so card 1 is the lowest bit.
    const std::uint64_t bit = std::uint64_t{1} << (static_cast<int>(card) - 1);
    draws.push_back(static_cast<std::uint32_t>(std::popcount(left & (bit - 1))));
    // Removing the card lowers the position of each higher card for the draws that follow.
    left &= ~bit;
  }
  return draws;
}

// Picks the remote calls out of recorded messages and skips other or unreadable ones. The index
// kept with each call is its place among all received messages, so order against other messages
// can still be compared.
std::vector<ReceivedCall> RemoteCallsIn(const std::vector<std::vector<std::uint8_t>>& received) {
  std::vector<ReceivedCall> calls;
  for (std::size_t i = 0; i < received.size(); ++i) {
    net::NetworkReader reader(received[i]);
    std::uint16_t id = 0;
    if (!reader.ReadUInt16(id) || id != net::RpcMessage::kMessageId) continue;
    net::RpcMessage rpc;
    if (!net::Read(reader, rpc)) continue;
    calls.push_back(ReceivedCall{i, rpc.netId, rpc.componentIndex, rpc.callId, {rpc.payload.begin(), rpc.payload.end()}});
  }
  return calls;
}

// Reduces entries to user index, action and value, in their order, so a test can compare a whole
// history with a short literal list.
std::vector<HistoryLine> HistoryOf(const std::vector<MatchHistoryEntry>& entries) {
  std::vector<HistoryLine> lines;
  for (const MatchHistoryEntry& entry : entries) lines.emplace_back(entry.userIndex, entry.action, entry.value);
  return lines;
}

}  // namespace pokertest
