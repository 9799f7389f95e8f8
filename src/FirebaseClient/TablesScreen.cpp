/*
 * Keeps the lobby's lists in step with two live collections and starts joins. Table snapshots are
 * parsed into tables and server snapshots fill servers; IsListed reads both to decide whether a
 * table gets an entry, and a periodic check catches leases that run out. Entries are found by
 * table id in tablesViews and by scene object in entryOfObject, which sorting uses. A join reads
 * the server's record, publishes the connection arguments and switches the scene, while
 * preparingToSwitchScene and joinGeneration keep it to one attempt at a time.
 */
#include "FirebaseClient/TablesScreen.h"

#include <vector>

#include "Core/ClientConnectionArgs.h"
#include "FirebaseClient/FirebaseIntegration.h"
#include "FirebaseClient/GameServerConnection.h"
#include "FirebaseClient/ServerLease.h"
#include "FirebaseClient/Tables/PokerTableInfoViewGUI.h"
#include "FirebaseClient/Tables/TableViewGUIBase.h"
#include "engine/Log.h"
#include "engine/Runtime.h"
#include "engine/Time.h"

const BaseTableSetup* TablesScreen::FindTable(const std::string& tableId) const {
  const auto found = tables.find(tableId);
  return found != tables.end() ? found->second.get() : nullptr;
}

TableViewGUIBase* TablesScreen::FindEntry(const std::string& tableId) const {
  const auto found = tablesViews.find(tableId);
  return found != tablesViews.end() ? found->second.get() : nullptr;
}

void TablesScreen::AttachListeners() {
  // Attaching twice must not leave an earlier pair of listeners running.
  DetachListeners();
  backend::Documents* db = FirebaseIntegration::Db();
  if (db == nullptr) return;
  // Set before Listen, so that the first snapshot finds it set however soon it comes.
  nextSnapshotIsFull = true;
  tablesListener = db->Collection(TablesCollection).Listen([self = engine::Ref<TablesScreen>(this)](const backend::QueryResult& snapshot) {
    if (self) self->HandleSnapshot(snapshot);
  });
  WatchListener(tablesListener);
  serversListener = db->Collection(ServersCollection).Listen([self = engine::Ref<TablesScreen>(this)](const backend::QueryResult& snapshot) {
    if (self) self->HandleServersSnapshot(snapshot);
  });
  WatchListener(serversListener);
}

// The tables, servers and entries stay as they were, so the list is still there while nothing
// listens; the next full snapshot corrects it.
void TablesScreen::DetachListeners() {
  tablesListener.Stop();
  tablesListener = backend::Subscription();
  serversListener.Stop();
  serversListener = backend::Subscription();
  nextSnapshotIsFull = false;
}

void TablesScreen::OnEnable() {
  FirebaseListenerBase::OnEnable();
  // Leases may have run out while the screen was disabled and the check below was stopped.
  RefreshListing();
  // A lease runs out by the clock alone, with no snapshot to announce it, so the listing has to be
  // checked at intervals.
  leaseCheck = StartRoutine([self = engine::Ref<TablesScreen>(this)]() -> engine::Routine {
    while (self) {
      co_await engine::WaitForSeconds{self->leaseCheckInterval};
      // Tested again because the screen may have gone during the wait.
      if (self) self->RefreshListing();
    }
  });
}

void TablesScreen::OnDisable() {
  leaseCheck.Stop();
  ReturnToPlayMenu();
}

// The answer can change without a new table record: when the server's record changes or as time
// passes. A table whose server has no record is not listed.
bool TablesScreen::IsListed(const BaseTableSetup& table) const {
  if (table.Status != TableStatus::Active) return false;
  const auto server = servers.find(table.GameServerId);
  return server != servers.end() && ServerLease::IsLive(server->second, engine::Time::UtcNow());
}

void TablesScreen::HandleServersSnapshot(const backend::QueryResult& snapshot) {
  // Each snapshot holds every server record there is.
  servers.clear();
  for (const backend::Document& document : snapshot.documents) {
    // A record that cannot be converted is left out, so its server's tables count as having no
    // live server.
    if (auto record = document.ToRecord<GameServerData>()) servers[document.id()] = std::move(*record);
  }
  // Done before the first fetch is reported, so that its handlers find the entries in place.
  RefreshListing();
  firstServersArrived = true;
  MaybeFinishFirstFetch();
}

void TablesScreen::RefreshListing() {
  // The ids are gathered first, so that no entry is changed and no handler runs while tables is
  // being iterated.
  std::vector<std::string> changed;
  for (const auto& [id, record] : tables) {
    // True when the list disagrees with the rule: an entry whose server's lease has run out, or a
    // table without an entry whose server has come up.
    if (IsListed(*record) != (FindEntry(id) != nullptr)) changed.push_back(id);
  }
  for (const std::string& id : changed) {
    // As for a change of the record itself: an entry that goes is announced, a new one is not.
    if (FindEntry(id) != nullptr) {
      DestroyEntry(id);
      OnSetupChanged.Raise(id);
    } else {
      CheckAndCreateGUI(tables[id]);
    }
  }
}

void TablesScreen::MaybeFinishFirstFetch() {
  // The two first snapshots may come in either order; the later one completes the fetch.
  // firstChangesArrived then stays set, so re-attached listeners do not fire the event again.
  if (firstChangesArrived || !firstTablesArrived || !firstServersArrived) return;
  firstChangesArrived = true;
  onFirstFetchCompleted.Fire();
}

void TablesScreen::HandleSnapshot(const backend::QueryResult& snapshot) {
  tables.reserve(snapshot.documents.size());
  tablesViews.reserve(snapshot.documents.size());
  entryOfObject.reserve(snapshot.documents.size());
  // Just the changes are applied; the full document list serves for sizing the maps and for the
  // check after a re-attach.
  for (const backend::Change& change : snapshot.changes) {
    switch (change.kind) {
      case backend::ChangeKind::Added: TableAdded(change.document); break;
      case backend::ChangeKind::Modified: TableModified(change.document); break;
      case backend::ChangeKind::Removed: TableRemoved(change.document.id()); break;
    }
  }
  if (nextSnapshotIsFull) {
    nextSnapshotIsFull = false;
    DropTablesMissingFrom(snapshot);
  }
  firstTablesArrived = true;
  MaybeFinishFirstFetch();
}

// A re-attached listener's first snapshot lists the tables that exist now; one removed while
// no listener ran is removed here, as its removal would have been.
void TablesScreen::DropTablesMissingFrom(const backend::QueryResult& snapshot) {
  if (tables.empty()) return;
  std::unordered_map<std::string, bool> present;
  present.reserve(snapshot.documents.size());
  for (const backend::Document& document : snapshot.documents) present.emplace(document.id(), true);
  // TableRemoved erases from tables, which would invalidate the iterator of a loop over it, so the
  // ids are copied out first.
  std::vector<std::string> gone;
  for (const auto& entry : tables) {
    if (!present.contains(entry.first)) gone.push_back(entry.first);
  }
  for (const std::string& id : gone) TableRemoved(id);
}

// The mode is read by itself first, so a table of an unsupported game is turned away before its
// whole record is converted. A null result makes the callers leave the lists alone.
TablesScreen::TableRecord TablesScreen::ParseTableData(const backend::Document& document) const {
  const auto mode = document.FieldAs<TableGameMode>("Mode");
  if (!mode) {
    engine::Log::Error("Table gameMode not found: " + document.id());
    return nullptr;
  }
  if (*mode != TableGameMode::Poker36 && *mode != TableGameMode::Poker21) {
    engine::Log::Warning("Table gameMode not supported: " + ToString(*mode));
    return nullptr;
  }
  return RecordOf(document);
}

// Both games use PokerTableSetup, which is why the casts in the poker entry and details panel
// succeed.
TablesScreen::TableRecord TablesScreen::RecordOf(const backend::Document& document) {
  auto record = document.ToRecord<PokerTableSetup>();
  if (!record) return nullptr;
  // Tables are keyed by document id, and the record's Id is handed on as the table id.
  record->Id = document.id();
  // The record is const and shared with the entry that shows it; a change puts a new record in its
  // place and does not edit this one.
  return std::make_shared<const PokerTableSetup>(std::move(*record));
}

void TablesScreen::TableAdded(const backend::Document& document) {
  // A re-attached listener lists every table as added again: one already listed is refreshed.
  if (tablesViews.contains(document.id())) {
    TableModified(document);
    return;
  }
  TableRecord record = ParseTableData(document);
  if (!record) return;
  // Kept even if it is not listed now, so that RefreshListing can make its entry once its server
  // is live.
  tables[document.id()] = record;
  CheckAndCreateGUI(record);
}

void TablesScreen::TableModified(const backend::Document& document) {
  TableRecord record = ParseTableData(document);
  if (!record) return;
  const std::string id = document.id();
  // Stored before any event is raised, so handlers that call FindTable see the new record.
  tables[id] = record;
  TableViewGUIBase* entry = FindEntry(id);
  // A listed table is created or refreshed, an unlisted one loses its entry if it has one, and a
  // table that was and stays unlisted changes nothing on screen.
  if (IsListed(*record)) {
    if (entry == nullptr) {
      CheckAndCreateGUI(record);
      return;
    }
    // The entry still holds the previous record here, which makes the comparison possible.
    if (record->Mode != entry->baseTableSetup->Mode) {
      // A table moved to the other game's list: its entry is made anew there.
      DestroyEntry(id);
      CheckAndCreateGUI(record);
    } else {
      // Read before RefreshEntry, which swaps the record that Order reads.
      const int previousOrder = entry->Order();
      RefreshEntry(*entry, record);
      if (record->Order != previousOrder) UpdateGUIOrder(*entry);
    }
    OnSetupChanged.Raise(id);
    return;
  }
  if (entry != nullptr) {
    DestroyEntry(id);
    OnSetupChanged.Raise(id);
  }
}

void TablesScreen::TableRemoved(const std::string& tableId) {
  if (FindEntry(tableId) != nullptr) {
    DestroyEntry(tableId);
    // Raised before the record is erased, so handlers can still look it up.
    OnSetupRemoved.Raise(tableId);
  }
  tables.erase(tableId);
  if (pokerTableInfoViewGUI) pokerTableInfoViewGUI->Hide();
}

void TablesScreen::DestroyEntry(const std::string& tableId) {
  const auto found = tablesViews.find(tableId);
  if (found == tablesViews.end()) return;
  if (TableViewGUIBase* entry = found->second.get()) {
    // The key is the object's address, so it has to go along with the object: a later object at
    // the same address would otherwise match the old key.
    entryOfObject.erase(&entry->gameObject());
    engine::Destroy(entry->gameObject());
  }
  tablesViews.erase(found);
}

// The record has to be in place before Setup, which reads it. The entry's position is left to the
// caller.
void TablesScreen::RefreshEntry(TableViewGUIBase& entry, const TableRecord& record) {
  entry.baseTableSetup = record;
  entry.Setup();
  entry.UpdateGUI();
}

void TablesScreen::CheckAndCreateGUI(const TableRecord& record) {
  // Checked here so that callers may pass any stored record, listed or not.
  if (!IsListed(*record)) return;
  engine::GameObject* container = record->Mode == TableGameMode::Poker21   ? poker21TablesParent.get()
                                  : record->Mode == TableGameMode::Poker36 ? poker36TablesParent.get()
                                                                           : nullptr;
  if (record->Mode != TableGameMode::Poker21 && record->Mode != TableGameMode::Poker36) {
    engine::Log::Warning("Table gameMode not supported: " + ToString(record->Mode));
    return;
  }
  if (container == nullptr || !entryTemplate) {
    engine::Log::Error("TablesScreen has no list for " + ToString(record->Mode));
    return;
  }
  engine::GameObject& created = engine::Instantiate(entryTemplate, container);
  auto* entry = created.GetComponent<TableViewGUIBase>();
  if (entry == nullptr) {
    engine::Log::Error("TablesScreen's entry template has no TableViewGUIBase");
    engine::Destroy(created);
    return;
  }
  // Set before the refresh, which hands the lobby on to the entry's timer.
  entry->tablesScreen = this;
  RefreshEntry(*entry, record);
  // RecordOf made this Id the document id, so lookups by document id find the entry.
  tablesViews[record->Id] = entry;
  entryOfObject[&created] = entry;
  UpdateGUIOrder(*entry);
}

// The list is kept sorted, higher Order first, entries of equal Order in the order they came:
// the target goes directly before the first other entry of a lower Order, or last. (This also
// places an entry whose Order fell.)
void TablesScreen::UpdateGUIOrder(TableViewGUIBase& target) {
  engine::GameObject* container = target.gameObject().parent();
  if (container == nullptr) return;
  const int self = target.gameObject().siblingIndex();
  const int others = static_cast<int>(container->childCount()) - 1;
  const int order = target.Order();
  const auto orderOfOther = [&](int index) {
    // Indexes the other children as if the target were not among them: with the target at 2, index
    // 1 is child 1 and index 2 is child 3.
    const auto found = entryOfObject.find(&container->child(static_cast<std::size_t>(index < self ? index : index + 1)));
    // A child that is not a known entry counts as having the target's own Order, so the search
    // moves past it.
    return found != entryOfObject.end() && found->second ? found->second->Order() : order;
  };
  int low = 0;
  int high = others;
  // Finds the first lower Order by halving. For a target of Order 3 among 5, 3, 3, 1: middle 2
  // holds 3, so low becomes 3; middle 3 holds 1, so high becomes 3, and the target goes before the
  // 1.
  while (low < high) {
    const int middle = low + (high - low) / 2;
    if (orderOfOther(middle) < order) high = middle;
    else low = middle + 1;
  }
  target.gameObject().SetSiblingIndex(low);
}

void TablesScreen::ShowGameModeMenu(engine::GameObject* tabMenu) {
  if (playMenu) playMenu->SetActive(false);
  if (currentSelectedTabMenu) currentSelectedTabMenu->SetActive(false);
  // Remembered so that the next choice or ReturnToPlayMenu can close it; a null tabMenu leaves no
  // tab open.
  currentSelectedTabMenu = tabMenu;
  if (tabMenu != nullptr) tabMenu->SetActive(true);
}

// Also run when the screen is disabled, so the lobby opens on the play menu next time.
void TablesScreen::ReturnToPlayMenu() {
  if (currentSelectedTabMenu) {
    currentSelectedTabMenu->SetActive(false);
    currentSelectedTabMenu = nullptr;
  }
  if (playMenu) playMenu->SetActive(true);
}

void TablesScreen::ConnectToTable(const std::string& tableId) { ConnectToTable(tableId, nullptr); }

void TablesScreen::ConnectToTable(const std::string& tableId, const TableRecord& fetchedRecord) {
  if (preparingToSwitchScene) return;
  const auto listed = tables.find(tableId);
  // The lobby's own live record wins; fetchedRecord serves for a table the lobby does not hold.
  const TableRecord record = listed != tables.end() ? listed->second : fetchedRecord;
  if (!record) return RefuseJoin(DisconnectReason::TableNotFound, "Table not found: " + tableId);
  if (record->GameServerId.empty()) return RefuseJoin(DisconnectReason::TableNotFound, "Table game server not found: " + tableId);
  BeginJoin(record);
}

void TablesScreen::BeginJoin(const TableRecord& record) {
  backend::Documents* db = FirebaseIntegration::Db();
  if (db == nullptr) return RefuseJoin(DisconnectReason::InternalError, "Server data not read: the backend is not connected");
  preparingToSwitchScene = true;
  // Numbers this attempt. The reply and the time-out both carry the number, so one left over from
  // an earlier attempt is recognised and ignored.
  const unsigned generation = ++joinGeneration;
  // Never from a local copy: the address and certificate must be the server's current ones.
  db->Collection(ServersCollection)
      .Doc(record->GameServerId)
      .Get(backend::ReadSource::Server)
      .ContinueWithOnMainThread([self = engine::Ref<TablesScreen>(this), generation, record](const tasks::Task<backend::Document>& read) {
        if (self && self->joinGeneration == generation && self->preparingToSwitchScene) self->FinishJoin(read, record);
      });
  // The wait runs on the scene switcher's object, which stays active whichever of the main
  // scene's tabs is shown (a join may start from a popup while the lobby is hidden).
  engine::Component& owner = sceneSwitcher ? static_cast<engine::Component&>(*sceneSwitcher) : *this;
  if (!owner.isActiveAndEnabled()) return;
  // Races the read: whichever comes first ends the wait, and the other then fails its generation
  // or flag test.
  joinTimeout = owner.StartRoutine([self = engine::Ref<TablesScreen>(this), generation, seconds = serverReadTimeout]() -> engine::Routine {
    co_await engine::WaitForSeconds{seconds};
    if (self) self->OnJoinTimedOut(generation);
  });
}

void TablesScreen::OnJoinTimedOut(unsigned generation) {
  if (joinGeneration != generation || !preparingToSwitchScene) return;
  // Comes before the refusal is raised, so that a handler may start a new join at once.
  StopJoin();
  RefuseJoin(DisconnectReason::InternalError, "Server data read timed out after " + std::to_string(static_cast<int>(serverReadTimeout)) + " s");
}

void TablesScreen::StopJoin() {
  preparingToSwitchScene = false;
  // Makes a reply still under way stale, even if another join sets the flag again before it
  // arrives.
  ++joinGeneration;
  joinTimeout.Stop();
}

// The listeners get the reason alone; the detailed text goes to the log.
void TablesScreen::RefuseJoin(DisconnectReason reason, const std::string& error) {
  engine::Log::Error(error);
  OnJoinRefused.Raise(reason);
}

// The read, the arguments and the target scene are all checked before anything is published, so a
// refused join leaves ClientConnectionArgs::current as it was.
void TablesScreen::FinishJoin(const tasks::Task<backend::Document>& read, const TableRecord& record) {
  if (!read.IsCompletedSuccessfully()) {
    StopJoin();
    return RefuseJoin(DisconnectReason::InternalError, read.IsFaulted() ? read.Error() : "Server data read was canceled: " + record->GameServerId);
  }
  std::string error;
  // A server that stopped or died is refused here rather than after the connection's time-out.
  auto args = GameServerConnection::ArgsFor(record->Id, read.Result(), engine::Time::UtcNow(), error);
  if (!args) {
    StopJoin();
    return RefuseJoin(DisconnectReason::InternalError, error);
  }
  if (!sceneSwitcher || !runtime().scenes().IsRegistered(sceneSwitcher->sceneName)) {
    StopJoin();
    return RefuseJoin(DisconnectReason::InternalError, "No network scene to switch to");
  }
  // Published before the switch, so that the next scene can find it when it starts.
  ClientConnectionArgs::current = std::make_shared<ClientConnectionArgs>(std::move(*args));
  // The flag and generation stay valid after success, so a timer left running could still refuse
  // this join.
  joinTimeout.Stop();
  // The flag stays set: the scene switch replaces this screen at the next frame boundary, and
  // a tap in between must not start a second join.
  sceneSwitcher->SwitchScene();
}

tasks::Task<backend::Document> TablesScreen::FetchTable(const std::string& tableId) const {
  backend::Documents* db = FirebaseIntegration::Db();
  // A failed task instead of a null one lets callers treat a missing backend like a failed read.
  if (db == nullptr) return tasks::Task<backend::Document>::FromError("Table not read: the backend is not connected");
  return db->Collection(TablesCollection).Doc(tableId).Get();
}
