#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "Core/DisconnectReason.h"
#include "Core/SceneSwitcher.h"
#include "FirebaseClient/FirebaseListenerBase.h"
#include "FirebaseClient/FirebaseObjects.h"
#include "backend/Document.h"
#include "backend/QueryResult.h"
#include "backend/Subscription.h"
#include "engine/Event.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/Routine.h"
#include "tasks/Task.h"

class PokerTableInfoViewGUI;
class TableViewGUIBase;

// The lobby: one live listener on the whole tables collection keeps the latest record of every
// table, a second one on the servers collection the latest record of every table server, and
// every Active table whose server is live (ServerLease) has one list entry under its game
// mode's list, higher Order first. Leases run out without a change of any document, so the
// listing is checked again every second. Raises a change and a removal event per table id for the details panel, switches
// between the play menu and the per-mode menus, and joins a table: it reads the table's game
// server, sets the connection arguments and switches to the network scene. Main thread only.
class TablesScreen : public FirebaseListenerBase {
 public:
  using TableRecord = std::shared_ptr<const BaseTableSetup>;

  static constexpr const char* TablesCollection = "tables";
  static constexpr const char* ServersCollection = "servers";

  // Scene data.
  engine::Ref<SceneSwitcher> sceneSwitcher;
  engine::Ref<engine::GameObject> playMenu;
  engine::Ref<engine::GameObject> poker36TablesParent;
  engine::Ref<engine::GameObject> poker21TablesParent;
  // Builds one list entry; its root carries a TableViewGUIBase. Each list container holds
  // nothing but entries.
  engine::Template entryTemplate;
  engine::Ref<PokerTableInfoViewGUI> pokerTableInfoViewGUI;
  // How long a join waits for its game server's record before it gives up (scaled seconds).
  float serverReadTimeout = 10;
  // How often the listing is checked against the servers' leases (scaled seconds).
  float leaseCheckInterval = 1;

  // Raised after the record of a listed table changed (also when it stopped being Active, or
  // its server stopped being live, and its entry went); the new record is already in Tables.
  engine::Event<const std::string&> OnSetupChanged;
  // Raised when a listed table was removed; its record is still in Tables.
  engine::Event<const std::string&> OnSetupRemoved;
  // Raised when a join ends without leaving the lobby, with the reason the user is shown (the
  // scene shows it in the disconnect popup); the failure itself is logged.
  engine::Event<DisconnectReason> OnJoinRefused;

  // Table id -> latest readable record, whatever its status.
  const std::unordered_map<std::string, TableRecord>& Tables() const { return tables; }
  // The record of a table, or null when the lobby holds none.
  const BaseTableSetup* FindTable(const std::string& tableId) const;
  // The list entry of a table, or null.
  TableViewGUIBase* FindEntry(const std::string& tableId) const;

  // Called once after the first snapshot was handled (at once when it already was). Returns 0
  // for a handler called at once.
  engine::EventToken AddOnFirstFetchCompleted(std::function<void()> handler) { return onFirstFetchCompleted.Add(std::move(handler)); }
  void RemoveOnFirstFetchCompleted(engine::EventToken token) { onFirstFetchCompleted.Remove(token); }
  bool firstFetchCompleted() const { return firstChangesArrived; }

  void ShowGameModeMenu(engine::GameObject* tabMenu);
  void ReturnToPlayMenu();

  // Joins a listed table: one join at a time. A table without a record or a game server, and a
  // server that cannot be read or is not running (its lease is not live), end the join at once:
  // logged and raised through OnJoinRefused.
  void ConnectToTable(const std::string& tableId);
  // The same for a table whose record the caller fetched itself and the lobby may not list yet.
  void ConnectToTable(const std::string& tableId, const TableRecord& fetchedRecord);
  bool isPreparingToSwitchScene() const { return preparingToSwitchScene; }
  // One read of tables/{tableId} (default source); an id that is not a single path segment
  // gives a failed read.
  tasks::Task<backend::Document> FetchTable(const std::string& tableId) const;

  // A table document as the lobby keeps it (its Id made its document id); null when the
  // document does not exist.
  static TableRecord RecordOf(const backend::Document& document);

  // The listeners' snapshot handlers.
  void HandleSnapshot(const backend::QueryResult& snapshot);
  void HandleServersSnapshot(const backend::QueryResult& snapshot);
  // Whether a table is listed now: Active, and hosted by a live server.
  bool IsListed(const BaseTableSetup& table) const;
  // Lists and unlists the tables whose server's lease changed (or ran out) since the last check.
  void RefreshListing();

 protected:
  void AttachListeners() override;
  void DetachListeners() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  TableRecord ParseTableData(const backend::Document& document) const;
  void TableAdded(const backend::Document& document);
  void TableModified(const backend::Document& document);
  void TableRemoved(const std::string& tableId);
  void RefreshEntry(TableViewGUIBase& entry, const TableRecord& record);
  void DestroyEntry(const std::string& tableId);
  void CheckAndCreateGUI(const TableRecord& record);
  void UpdateGUIOrder(TableViewGUIBase& target);
  void DropTablesMissingFrom(const backend::QueryResult& snapshot);
  void MaybeFinishFirstFetch();
  void BeginJoin(const TableRecord& record);
  void FinishJoin(const tasks::Task<backend::Document>& read, const TableRecord& record);
  void StopJoin();
  void RefuseJoin(DisconnectReason reason, const std::string& error);
  void OnJoinTimedOut(unsigned generation);

  std::unordered_map<std::string, TableRecord> tables;
  std::unordered_map<std::string, engine::Ref<TableViewGUIBase>> tablesViews;
  // The entry on each list child, for ordering without a component search.
  std::unordered_map<const engine::GameObject*, engine::Ref<TableViewGUIBase>> entryOfObject;
  engine::LateSubscriberEvent<> onFirstFetchCompleted;
  engine::Ref<engine::GameObject> currentSelectedTabMenu;
  bool firstChangesArrived = false;
  bool firstTablesArrived = false;
  bool firstServersArrived = false;
  // Server id -> latest record.
  std::unordered_map<std::string, GameServerData> servers;
  backend::Subscription serversListener;
  engine::RoutineHandle leaseCheck;
  bool preparingToSwitchScene = false;
  backend::Subscription tablesListener;
  // Set by an attach: the next snapshot lists every table there is, so tables it lacks are gone.
  bool nextSnapshotIsFull = false;
  // Each join has its own number; the read of an earlier one is dropped.
  unsigned joinGeneration = 0;
  engine::RoutineHandle joinTimeout;
};
