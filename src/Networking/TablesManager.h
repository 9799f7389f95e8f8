#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Core/DisconnectReason.h"
#include "Core/TableGameMode.h"
#include "Core/TableJoinResult.h"
#include "Networking/NetworkMessages.h"
#include "Networking/TableSettings.h"
#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "net/Guid.h"
#include "net/NetworkObject.h"

class TableBackendWrites;
class TableController;

namespace net {
class ClientConnection;
}

// The table server's registry of its tables and its side of the disconnect protocol; a plain
// component of the network scene. The network manager forwards the server's and client's
// start, stop, ready, disconnect and quit events to it.
//
// Opening tables (the server process, at start):
//   manager.SetBackendWrites(writes);                            // before the first table
//   manager.RegisterTableTemplate(TableGameMode::Poker36, kAsset, &BuildPoker36Table);
//   ...                                                          // the server is started
//   auto created = manager.CreateTable(settings);                // per stored table
//   if (!created.table) mark the table failed with created.error;
// A table template builds the whole table object: a NetworkObject, a MatchInterest, the
// game's TableController subclass (and the chat, once it exists). The same template must be
// registered with the network manager under the same asset id for the clients' replicas.
// CreateTable configures the table from the settings, lets the game take its part, subscribes
// it to the disconnect events, registers it and spawns it.
//
// The server half of the handshake asks CheckTable and, on Success, enters the connection with
// AddPendingPlayerConnection; when the connection is ready the manager admits it to its table.
class TablesManager : public engine::Component {
 public:
  // The last player counts of a table.
  struct TablePlayersCount {
    int playersCount = 0;
    int viewersCount = 0;
    friend bool operator==(const TablePlayersCount&, const TablePlayersCount&) = default;
  };

  // CreateTable's answer: the table, or why none was opened.
  struct TableCreation {
    engine::Ref<TableController> table;
    std::string error;
  };

  // Raised when a client's connection is lost on the server, and when a client sends the leave
  // message; each table listens.
  engine::Event<net::ClientConnection&> OnUserDisconnected;
  engine::Event<net::ClientConnection&> OnUserManualDisconnected;

  // Scene settings.
  int timeBetweenOnlineUpdates = 590;
  int timeBetweenPlayersCountUpdates = 90;
  int maxSessionJoinCount = 3;

  TablesManager();
  ~TablesManager() override;

  bool IsServerTerminating() const { return isServerTerminating_; }
  bool IsServerTerminated() const { return isServerTerminated_; }
  // The connection the manager is dropping at this moment.
  net::ClientConnection* UserBeingRemoved() const { return userBeingRemoved_; }
  int TimeBetweenOnlineUpdates() const { return timeBetweenOnlineUpdates; }
  int MaxSessionJoinCount() const { return maxSessionJoinCount; }

  // Set-up.
  void SetBackendWrites(std::shared_ptr<TableBackendWrites> writes) { backendWrites_ = std::move(writes); }
  TableBackendWrites* backendWrites() const { return backendWrites_.get(); }
  void RegisterTableTemplate(TableGameMode mode, net::AssetId assetId, engine::Template tableTemplate);
  // Server only (the server must be active): opens a table. Refused, with the reason, for an
  // empty or already registered id, a mode without template, a template without a table, seat
  // counts that do not fit (1 <= minPlayers <= maxPlayers <= maxTotalPlayers, maxPlayers at most
  // 32767), negative timings, or game settings the game refuses.
  TableCreation CreateTable(const TableSettings& settings);
  // The registered tables, in registration order.
  const std::vector<engine::Ref<TableController>>& Tables() const { return tables_; }
  TableController* FindTable(const net::Guid& tableId) const;
  const std::map<net::Guid, TablePlayersCount>& LastPlayersCounts() const { return lastPlayersCountDictionary_; }

  // Server.
  std::pair<TableJoinResult, TableGameMode> CheckTable(const net::Guid& tableId, const std::string& userId) const;
  // The handshake accepted the connection for the table: it is admitted once ready.
  void AddPendingPlayerConnection(net::ClientConnection& conn, const net::Guid& tableId);
  bool IsPendingPlayerConnection(const net::ClientConnection& conn) const { return pendingPlayerConnections_.contains(&conn); }
  // Silent: drops the connection one frame later without a message. Any other reason: sends
  // DisconnectMessage at once and closes the connection half a second later if the client has
  // not. A missing connection only logs.
  void DisconnectUserServer(net::ClientConnection* conn, DisconnectReason code);
  void TableTerminatedServer(TableController& table);
  void OnServerReady(net::ClientConnection& conn);
  void OnServerDisconnect(net::ClientConnection& conn);
  void OnStartServer();
  void OnStopServer();
  void OnApplicationQuitCallback();
  void StartSoftTermination();
  void ForceTerminate();
  void StartSoftTerminationTable(const net::Guid& tableID);
  void ForceTerminateTable(const net::Guid& guid);

  // Client.
  void OnStartClient();
  void OnStopClient();
  void ManualDisconnectClient();

 protected:
  void Update() override;

 private:
  struct TableTemplate {
    net::AssetId assetId = 0;
    engine::Template build;
  };

  void OnManualDisconnectMessageServer(net::ClientConnection& conn, const ManualDisconnectMessage& msg);
  void DisconnectUserServer(net::ClientConnection& conn);
  void UpdatePlayersCount(TableController& table);
  void OnDisconnectMessageClient(const DisconnectMessage& msg);
  void Unregister(const engine::Ref<TableController>& table, const net::Guid& tableId);
  engine::Routine SilentDisconnectRoutine(std::weak_ptr<net::ClientConnection> conn);
  engine::Routine MessageDisconnectRoutine(std::weak_ptr<net::ClientConnection> conn, DisconnectReason code);
  engine::Routine ForcedTerminationRoutine(engine::Ref<TableController> table, net::Guid tableId);
  engine::Routine ShutdownRoutine();
  engine::Routine LeaveRoutine();

  bool isServerTerminating_ = false;
  bool isServerTerminated_ = false;
  net::ClientConnection* userBeingRemoved_ = nullptr;
  std::map<const net::ClientConnection*, net::Guid> pendingPlayerConnections_;
  std::vector<engine::Ref<TableController>> tables_;
  std::map<TableGameMode, TableTemplate> templates_;
  std::map<net::Guid, TablePlayersCount> lastPlayersCountDictionary_;
  double lastPlayersCountUpdateTime_ = 0;
  std::shared_ptr<TableBackendWrites> backendWrites_;
};
