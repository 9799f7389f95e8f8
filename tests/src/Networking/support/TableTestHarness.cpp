/*
 * Runs a table server and its clients in one process, moving time and messages only when told to.
 * The constructor wires the clock, templates and backend before starting the server; Connect then
 * adds clients, and SeatApproved takes one through joining and buying in. Stepping the driver runs
 * frames and queued answers, while pumping carries messages, so the helpers that pass frames do
 * both. A test that acts on one side has to pump before the other side shows the result.
 */
#include "support/TableTestHarness.h"

#include <chrono>
#include <cmath>

#include "Networking/NetworkMessages.h"
#include "engine/GameObject.h"
#include "net/InMemoryClientTransport.h"
#include "net/InMemoryServerTransport.h"
#include "net/NetworkServer.h"

namespace tabletest {

namespace {
constexpr std::uint16_t kPort = 7777;
}

TestTablePlayer* WireClient::LocalPlayer() const {
  net::NetworkObject* player = client->localPlayer();
  return player == nullptr ? nullptr : player->GetComponent<TestTablePlayer>();
}

TableTestHarness::TableTestHarness() {
  // Set before the server starts, so code reading the UTC time there already gets the fixed
  // moment.
  runtime.clock().SetWallClock([] { return std::chrono::system_clock::time_point(kUtcStart); });
  engine::GameObject& root = engine::CreateGameObject("Network");
  tables = &root.AddComponent<TablesManager>();
  manager = &root.AddComponent<TestTablesNetworkManager>();
  manager->tablesManager = tables;
  manager->port = kPort;
  manager->serverTransportFactory = [this] { return std::make_unique<net::InMemoryServerTransport>(network); };
  manager->RegisterTemplate(kTestTableAsset, &BuildTestTable);
  manager->RegisterTemplate(kTestPlayerAsset, &BuildTestPlayer);
  tables->SetBackendWrites(backend);
  tables->RegisterTableTemplate(TableGameMode::Poker36, kTestTableAsset, &BuildTestTable);
  tables->RegisterTableTemplate(TableGameMode::Poker21, kTestTableAsset, &BuildTestTable);
  manager->StartServer();
  driver.Step();
}

// Clients go first, while the network and server they are connected to still exist. The null check
// covers a test that has already stopped the server.
TableTestHarness::~TableTestHarness() {
  clients.clear();
  if (manager->server() != nullptr) manager->StopServer();
}

TableSettings TableTestHarness::Settings(int minPlayers) {
  TableSettings settings;
  // A fresh id per call lets one test open several tables from default settings.
  settings.id = net::Guid::NewGuid();
  settings.mode = TableGameMode::Poker36;
  settings.name = "Test table";
  settings.minPlayers = minPlayers;
  settings.maxPlayers = 4;
  settings.maxTotalPlayers = 6;
  settings.timeToJoin = 30;
  settings.turnTime = 20;
  settings.maxInactiveTime = 60;
  settings.timeToStartMatch = 5;
  settings.terminationTime = engine::Time::UtcNow() + std::chrono::hours(24);
  settings.gameSettings = TestGameSettings{};
  return settings;
}

AuthenticationData TableTestHarness::User(const std::string& userId, int initialBalance) {
  AuthenticationData user;
  user.userId = userId;
  user.nickname = "nick-" + userId;
  user.avatarIndex = 3;
  user.initialBalance = initialBalance;
  return user;
}

// Needs settings that CreateTable accepts, since the table is dereferenced at once; a table of
// another type makes the cast throw std::bad_cast.
TestTableController& TableTestHarness::OpenTable(const TableSettings& settings) {
  const TablesManager::TableCreation created = tables->CreateTable(settings);
  return dynamic_cast<TestTableController&>(*created.table);
}

WireClient& TableTestHarness::Connect(const std::any& authData, const net::Guid& tableId, bool ready) {
  auto entry = std::make_unique<WireClient>();
  // The client lives on the heap, so this reference and the one in the message handler stay valid
  // when the pointer moves into the list and when the list grows.
  WireClient& wire = *entry;
  wire.client = std::make_unique<net::NetworkClient>(std::make_unique<net::InMemoryClientTransport>(network));
  wire.client->RegisterTemplate(kTestTableAsset, &BuildTestTable);
  wire.client->RegisterTemplate(kTestPlayerAsset, &BuildTestPlayer);
  wire.client->RegisterHandler<DisconnectMessage>([&wire](const DisconnectMessage& message) {
    wire.reasons.push_back(message.reason);
    if (wire.closeOnDisconnectMessage) wire.client->Disconnect();
  });
  const std::size_t known = server().connections().size();
  wire.client->Connect("", kPort);
  clients.push_back(std::move(entry));
  // Leaves an existing account alone on a reconnect: a user admitted with 1000 who bought in for
  // 100 still has 900, not 1000 again.
  if (const auto* user = std::any_cast<AuthenticationData>(&authData)) backend->accounts.try_emplace(user->userId, user->initialBalance);
  Pump();
  // Connections are numbered in arrival order: the newest is this client's.
  if (server().connections().size() > known) {
    const std::shared_ptr<net::ClientConnection> conn = server().connections().rbegin()->second;
    wire.serverSide = conn;
    if (authData.has_value()) conn->SetAuthenticationData(authData);
    tables->AddPendingPlayerConnection(*conn, tableId);
  }
  if (ready) {
    wire.client->Ready();
    Pump();
  }
  return wire;
}

// The join is a command from the client's replica, so it must be pumped to the server before
// ApproveJoin, which refuses a player not yet seated. Settling then lets the account's answer
// finish the approval.
WireClient& TableTestHarness::SeatApproved(TestTableController& table, const AuthenticationData& user, std::int16_t seat, int buyIn) {
  WireClient& wire = Connect(user, table.TableID());
  wire.LocalPlayer()->JoinTableCmd(seat);
  Pump();
  table.ApproveJoin(*Player(table, user.userId), buyIn);
  Settle();
  return wire;
}

// Each round lets the server handle what clients sent, delivers its replies, then sends and
// delivers changed state. A command that a client sends in reaction waits for the next round's
// server poll, hence several rounds.
void TableTestHarness::Pump() {
  for (int round = 0; round < 3; ++round) {
    server().Poll();
    for (auto& wire : clients) wire->client->Poll();
    server().SendDirtyState();
    for (auto& wire : clients) wire->client->Poll();
  }
}

void TableTestHarness::Settle() {
  const std::shared_ptr<engine::MainThreadQueue>& answers = runtime.mainThreadQueue();
  for (int frame = 0; frame < 8; ++frame) {
    // A step of zero seconds runs the queued answers without bringing any table time limit closer.
    driver.Step(0);
    Pump();
    // Looked at after the pump, so work queued during this frame gets another one. After eight
    // frames it returns even with answers still pending.
    if (answers->pending() == 0) return;
  }
}

void TableTestHarness::Advance(double seconds) {
  // Rounds to whole frames: 1 second is 4 frames, while 0.1 second rounds to none.
  const long frames = std::lround(seconds / kFrame);
  for (long i = 0; i < frames; ++i) {
    driver.Step();
    Pump();
  }
}

bool TableTestHarness::RunUntilPlaying(const TableController& table) {
  // 240 frames of 0.25 s make the 60 s limit; a table already playing gets no frame.
  for (int frame = 0; frame < 240 && !table.IsPlaying(); ++frame) Frame();
  return table.IsPlaying();
}

TestTablePlayer* TableTestHarness::Player(const TableController& table, const std::string& userId) const {
  return dynamic_cast<TestTablePlayer*>(table.FindPlayer(userId));
}

}  // namespace tabletest
