/*
 * Keeps the table server's registry and runs both ends of the leave protocol. CreateTable fills
 * tables_; a connection recorded by AddPendingPlayerConnection reaches its table through
 * OnServerReady, and the disconnect handlers raise events that carry the loss to the tables.
 * Update ticks the tables, publishes changed player counts and, once a server-wide termination has
 * emptied the registry, starts the shutdown. Anything that must wait runs as a routine, so each
 * routine looks up its connection, table or client again after the wait. Loops that may end tables
 * work on a copy of tables_, because ending a table removes it from there.
 */
#include "Networking/TablesManager.h"

#include <algorithm>
#include <optional>

#include "Core/StaticLinkingFields.h"
#include "Logger/Logger.h"
#include "Networking/TableBackendWrites.h"
#include "Networking/TableController.h"
#include "engine/Application.h"
#include "engine/Routine.h"
#include "Networking/TableNetworkCalls.h"
#include "net/CallGuards.h"
#include "net/ClientConnection.h"
#include "net/NetworkClient.h"
#include "net/NetworkClock.h"
#include "net/NetworkServer.h"

namespace {

constexpr double kReasonMessageWait = 0.5;
constexpr double kLeaveWait = 0.5;
constexpr double kForcedTerminationWait = 0.5;
constexpr int kMaxSeats = 32767;

// An unauthenticated connection has no data and gives an empty id; the result is used here for log
// lines only.
std::string UserIdOf(const net::ClientConnection& conn) {
  const AuthenticationData* authData = conn.AuthenticationDataAs<AuthenticationData>();
  return authData == nullptr ? std::string() : authData->userId;
}

// Routines hold connections weakly, so a wait never prolongs a connection's life. Null becomes an
// empty pointer, which the routines report as a missing connection.
std::weak_ptr<net::ClientConnection> WeakOf(net::ClientConnection* conn) {
  if (conn == nullptr) return {};
  return conn->weak_from_this();
}

// Why the settings cannot open a table, or nothing.
std::optional<std::string> FrameworkSettingsError(const TableSettings& settings) {
  if (settings.id.IsEmpty()) return "the table id is empty";
  // The limits form a chain, so each comparison covers one link: minPlayers 2, maxPlayers 6,
  // maxTotalPlayers 4 is refused because 4 < 6, while 2, 6, 6 passes and leaves no places beyond
  // the seats.
  if (settings.minPlayers < 1 || settings.maxPlayers < settings.minPlayers || settings.maxTotalPlayers < settings.maxPlayers ||
      settings.maxPlayers > kMaxSeats) {
    return "seat counts do not fit (minPlayers " + std::to_string(settings.minPlayers) + ", maxPlayers " +
           std::to_string(settings.maxPlayers) + ", maxTotalPlayers " + std::to_string(settings.maxTotalPlayers) + ")";
  }
  // The test is negated as a whole rather than written as four "less than" tests: were a timing a
  // floating-point NaN, every comparison with it would be false and it would be refused too. Zero
  // is accepted.
  if (!(settings.timeToJoin >= 0 && settings.turnTime >= 0 && settings.maxInactiveTime >= 0 && settings.timeToStartMatch >= 0)) {
    return "a timing is negative";
  }
  return std::nullopt;
}

}  // namespace

TablesManager::TablesManager() = default;
TablesManager::~TablesManager() = default;

// Set-up.

void TablesManager::RegisterTableTemplate(TableGameMode mode, net::AssetId assetId, engine::Template tableTemplate) {
  // Registering a mode again replaces its template; tables already built from the former one are
  // not touched.
  templates_[mode] = TableTemplate{assetId, std::move(tableTemplate)};
}

// Every check that needs no object comes first, so those refusals leave nothing to clean up. From
// Instantiate on, a refusal must go through refuse, which destroys the half-built object. The
// table enters the registry and is spawned only when it is fully configured.
TablesManager::TableCreation TablesManager::CreateTable(const TableSettings& settings) {
  if (!net::CallGuards::ServerActive(TableNetworkCalls::TablesManagerServer::CreateTable)) return {nullptr, "the server is not active"};
  if (auto error = FrameworkSettingsError(settings)) return {nullptr, *error};
  if (FindTable(settings.id) != nullptr) return {nullptr, "table " + settings.id.ToString() + " is open already"};
  const auto found = templates_.find(settings.mode);
  if (found == templates_.end()) return {nullptr, "no table template for mode " + ToString(settings.mode)};

  engine::GameObject& object = engine::Instantiate(found->second.build);
  auto refuse = [&object](std::string why) {
    engine::Destroy(object);
    return TableCreation{nullptr, std::move(why)};
  };
  auto* identity = object.GetComponent<net::NetworkObject>();
  if (identity == nullptr) return refuse("the table template builds no NetworkObject");
  // The id must be set before Spawn, since clients choose the template for their replica by it.
  identity->SetAssetId(found->second.assetId);
  auto* table = object.GetComponent<TableController>();
  if (table == nullptr) return refuse("the table template builds no table");
  if (auto error = table->ConfigureServer(settings, *this)) return refuse(*error);

  // Subscription and registration come before the spawn, so the table already hears disconnects
  // and can be found by id when clients first learn of it.
  table->SubscribeToManager();
  tables_.emplace_back(table);
  net::NetworkServer::Active()->Spawn(object);
  Logger::LogInfo("Table " + settings.id.ToString() + " opened");
  return {table, {}};
}

// A linear search that skips references whose table has been destroyed. The raw pointer it returns
// is good for immediate use; code that waits should hold an engine::Ref instead, as
// ForcedTerminationRoutine does.
TableController* TablesManager::FindTable(const net::Guid& tableId) const {
  for (const auto& table : tables_) {
    if (table && table->TableID() == tableId) return table.get();
  }
  return nullptr;
}

// Per frame.

void TablesManager::Update() {
  if (!TableController::ServerIsActive()) return;
  // A table object destroyed from outside leaves the registry.
  std::erase_if(tables_, [](const engine::Ref<TableController>& table) { return !table; });

  // Indexing reads the size and the element afresh each time, so a tick that changes tables_
  // leaves no dangling iterator behind. The reference is tested again because an earlier tick may
  // have destroyed a later table.
  for (std::size_t i = 0; i < tables_.size(); ++i) {
    if (tables_[i]) tables_[i]->UpdateTickTable();
  }
  const double now = net::NetworkClock::time();
  // One timer serves all tables. It starts at 0 and the comparison is strict, so with the default
  // of 90 the first pass comes when the clock has gone beyond 90.
  if (now - lastPlayersCountUpdateTime_ > timeBetweenPlayersCountUpdates) {
    lastPlayersCountUpdateTime_ = now;
    const auto tables = tables_;
    for (const auto& table : tables) {
      if (table) UpdatePlayersCount(*table);
    }
  }
  // isServerTerminated_ is set before the routine starts and keeps later frames from starting
  // another. A termination ordered while no table is open gets here on the next Update.
  if (!isServerTerminated_ && isServerTerminating_ && tables_.empty()) {
    isServerTerminated_ = true;
    StartRoutine(ShutdownRoutine());
  }
}

// Writes to the backend only when the counts differ from the last ones noted. Viewers are the
// users without a seat: 9 users with 6 seated give 6 players and 3 viewers. The counts are noted
// before the backend is looked at, so a missing backend is logged once per change and not at every
// interval.
void TablesManager::UpdatePlayersCount(TableController& table) {
  const TablePlayersCount counts{table.TablePlayersCount(), table.TotalPlayersCount() - table.TablePlayersCount()};
  const auto last = lastPlayersCountDictionary_.find(table.TableID());
  if (last != lastPlayersCountDictionary_.end() && last->second == counts) return;
  lastPlayersCountDictionary_[table.TableID()] = counts;
  if (backendWrites_) {
    backendWrites_->UpdatePlayersCount(table.TableID(), counts.playersCount, counts.viewersCount);
  } else {
    Logger::LogError("No backend for the player counts of table " + table.TableID().ToString());
  }
}

engine::Routine TablesManager::ShutdownRoutine() {
  co_await engine::NextFrame{};
  co_await engine::NextFrame{};
  // The server is looked up after the two frames, not before, because it may have stopped in
  // between. Connections are closed before the application is told to quit.
  if (net::NetworkServer* server = net::NetworkServer::Active()) server->DisconnectAll();
  engine::Application::Quit();
}

// Admission and disconnects.

std::pair<TableJoinResult, TableGameMode> TablesManager::CheckTable(const net::Guid& tableId, const std::string& userId) const {
  // The order decides which reason the client sees: a terminating server hides everything else,
  // and a full table is reported as full even if it is also terminating. A user the table already
  // knows passes the full check, so someone returning to a table with 8 of 8 places taken can
  // still get in.
  if (isServerTerminating_) return {TableJoinResult::ServerIsTerminating, TableGameMode::None};
  const TableController* table = FindTable(tableId);
  if (table == nullptr) return {TableJoinResult::TableNotFound, TableGameMode::None};
  const TableGameMode mode = table->GameMode();
  if (table->TotalPlayersCount() >= table->MaxTotalPlayers() && !table->HasUser(userId)) return {TableJoinResult::TableFull, mode};
  if (table->IsTerminating() || table->ShouldTerminate()) return {TableJoinResult::TableIsTerminating, mode};
  return {TableJoinResult::Success, mode};
}

void TablesManager::AddPendingPlayerConnection(net::ClientConnection& conn, const net::Guid& tableId) {
  // The key is the connection's address, so the entry must go when the connection does; otherwise
  // a later connection at the same address would inherit its table. A second call for one
  // connection replaces the table.
  pendingPlayerConnections_[&conn] = tableId;
}

void TablesManager::OnServerReady(net::ClientConnection& conn) {
  const auto pending = pendingPlayerConnections_.find(&conn);
  if (pending == pendingPlayerConnections_.end()) {
    DisconnectUserServer(&conn, DisconnectReason::PendingConnectionDoesNotExist);
    return;
  }
  const net::Guid tableId = pending->second;
  // The entry is used up before the table sees the user, so it admits once; another ready event
  // from this connection finds nothing and leads to a disconnect.
  pendingPlayerConnections_.erase(pending);
  if (TableController* table = FindTable(tableId)) table->AddUser(conn);
}

void TablesManager::OnServerDisconnect(net::ClientConnection& conn) {
  pendingPlayerConnections_.erase(&conn);
  OnUserDisconnected.Raise(conn);
}

void TablesManager::OnManualDisconnectMessageServer(net::ClientConnection& conn, const ManualDisconnectMessage&) {
  // The message does not close the connection here. The client does that itself after its own
  // wait, and that loss then arrives separately through OnServerDisconnect.
  pendingPlayerConnections_.erase(&conn);
  OnUserManualDisconnected.Raise(conn);
}

void TablesManager::DisconnectUserServer(net::ClientConnection* conn, DisconnectReason code) {
  if (code == DisconnectReason::Silent) {
    StartRoutine(SilentDisconnectRoutine(WeakOf(conn)));
  } else {
    StartRoutine(MessageDisconnectRoutine(WeakOf(conn), code));
  }
}

engine::Routine TablesManager::SilentDisconnectRoutine(std::weak_ptr<net::ClientConnection> conn) {
  if (auto connection = conn.lock()) {
    Logger::LogInfo("Disconnecting " + UserIdOf(*connection) + " without reason message");
  } else {
    Logger::LogWarning("Cant' disconnect. Connection is null");
    co_return;
  }
  co_await engine::NextFrame{};
  // The connection may have died during the frame, so it is locked again. The overload taking a
  // reference marks it as being removed, which the routine with a message does not do.
  if (auto connection = conn.lock()) DisconnectUserServer(*connection);
}

engine::Routine TablesManager::MessageDisconnectRoutine(std::weak_ptr<net::ClientConnection> conn, DisconnectReason code) {
  if (auto connection = conn.lock()) {
    Logger::LogInfo("Disconnecting " + UserIdOf(*connection) + ": " + ToString(code));
    connection->Send(DisconnectMessage{code});
  } else {
    Logger::LogWarning("Cant' disconnect. Connection is null");
    co_return;
  }
  co_await engine::WaitForSeconds{kReasonMessageWait};
  // A client that stays connected after the message is closed by the server: an ordinary loss
  // of connection for the tables, so a user still seated somewhere goes off-game there.
  if (auto connection = conn.lock(); connection && connection->isConnected()) connection->Disconnect();
}

void TablesManager::DisconnectUserServer(net::ClientConnection& conn) {
  // The mark is set only while Disconnect runs, so UserBeingRemoved identifies the connection to
  // handlers called from inside that call; anything later reads null.
  userBeingRemoved_ = &conn;
  conn.Disconnect();
  userBeingRemoved_ = nullptr;
}

// Tables ending.

void TablesManager::Unregister(const engine::Ref<TableController>& table, const net::Guid& tableId) {
  std::erase(tables_, table);
  lastPlayersCountDictionary_.erase(tableId);
}

void TablesManager::TableTerminatedServer(TableController& table) {
  if (!net::CallGuards::ServerActive(TableNetworkCalls::TablesManagerServer::TableTerminatedServer)) return;
  // The id is read and the table unregistered before its object is destroyed. If this was the last
  // table of a terminating server, the next Update begins the shutdown.
  Unregister(engine::Ref<TableController>(table), table.TableID());
  engine::Destroy(table.gameObject());
}

void TablesManager::OnApplicationQuitCallback() {
  if (!TableController::ServerIsActive()) return;
  const auto tables = tables_;
  for (const auto& table : tables) {
    if (table) table->StopAndReturnAllBalances();
  }
}

void TablesManager::StartSoftTermination() {
  if (isServerTerminating_) return;
  // From here CheckTable refuses everyone. The tables stay registered and keep being ticked until
  // they end and report through TableTerminatedServer.
  isServerTerminating_ = true;
  for (const auto& table : tables_) {
    if (table) table->SetShouldTerminate(true);
  }
}

void TablesManager::ForceTerminate() {
  // Unlike the soft variant this has no early return, so it can still cut short a soft termination
  // already under way.
  isServerTerminating_ = true;
  const auto tables = tables_;
  for (const auto& table : tables) {
    if (table) StartRoutine(ForcedTerminationRoutine(table, table->TableID()));
  }
}

void TablesManager::StartSoftTerminationTable(const net::Guid& tableID) {
  if (isServerTerminating_) return;
  if (TableController* table = FindTable(tableID)) {
    table->SetShouldTerminate(true);
  } else {
    Logger::LogWarning("Table " + tableID.ToString() + " not found");
  }
}

void TablesManager::ForceTerminateTable(const net::Guid& guid) {
  if (TableController* table = FindTable(guid)) {
    StartRoutine(ForcedTerminationRoutine(table, guid));
  } else {
    Logger::LogWarning("Table " + guid.ToString() + " not found");
  }
}

// The id comes along as a copy so that Unregister works even if the table disappears during a
// wait, and the reference is tested after each one. The flag is set before the balances go back,
// so CheckTable turns newcomers away during the remaining half second.
engine::Routine TablesManager::ForcedTerminationRoutine(engine::Ref<TableController> table, net::Guid tableId) {
  co_await engine::NextFrame{};
  if (table) {
    table->SetShouldTerminate(true);
    table->StopAndReturnAllBalances();
  }
  co_await engine::WaitForSeconds{kForcedTerminationWait};
  Unregister(table, tableId);
  if (table) engine::Destroy(table->gameObject());
}

// Start and stop.

void TablesManager::OnStartServer() {
  if (net::NetworkServer* server = net::NetworkServer::Active()) {
    server->RegisterHandler<ManualDisconnectMessage>(
        [this](net::ClientConnection& conn, const ManualDisconnectMessage& msg) { OnManualDisconnectMessageServer(conn, msg); }, true);
  }
}

void TablesManager::OnStopServer() {
  // The handler captures this, so it is removed along with the server. The registry is emptied
  // without destroying the objects, and the templates stay for another start.
  if (net::NetworkServer* server = net::NetworkServer::Active()) server->UnregisterHandler<ManualDisconnectMessage>();
  tables_.clear();
  lastPlayersCountDictionary_.clear();
  pendingPlayerConnections_.clear();
}

void TablesManager::OnStartClient() {
  if (net::NetworkClient* client = net::NetworkClient::Active()) {
    client->RegisterHandler<DisconnectMessage>([this](const DisconnectMessage& msg) { OnDisconnectMessageClient(msg); }, true);
  }
}

void TablesManager::OnStopClient() {
  if (net::NetworkClient* client = net::NetworkClient::Active()) client->UnregisterHandler<DisconnectMessage>();
}

void TablesManager::OnDisconnectMessageClient(const DisconnectMessage& msg) {
  Logger::LogInfo("Disconnected: " + ToString(msg.reason));
  if (net::NetworkClient* client = net::NetworkClient::Active()) client->Disconnect();
  // The reason is kept in a static field, so it outlives this component and its scene.
  // TablesNetworkManager::OnClientError writes the same field, but only while it holds Silent.
  StaticLinkingFields::disconnectReason = msg.reason;
}

void TablesManager::ManualDisconnectClient() { StartRoutine(LeaveRoutine()); }

engine::Routine TablesManager::LeaveRoutine() {
  // The message goes out first and the wait gives it time to arrive, so the server can treat this
  // as leaving rather than as a lost connection. The server may have closed the connection by
  // then, hence the second look at the client.
  if (net::NetworkClient* client = net::NetworkClient::Active()) client->Send(ManualDisconnectMessage{});
  co_await engine::WaitForSeconds{kLeaveWait};
  if (net::NetworkClient* client = net::NetworkClient::Active(); client != nullptr && client->isConnected()) client->Disconnect();
}
