/*
 * Opens queued tables through a small state machine polled once a frame: claim, read escrows,
 * return them, then create and activate. Each step starts a backend task and stores it, and a
 * later Update looks whether it has completed, so no step blocks. Requests come in through Open,
 * called from outside or by the listener's handler, and requested_ keeps the same table from being
 * queued twice. Fail gives up the current table, and the next frame takes the next one from the
 * queue.
 */
#include "TableOpener.h"

#include "Core/TableStatus.h"
#include "Logger/Logger.h"
#include "Networking/TableController.h"
#include "Networking/TablesManager.h"
#include "ServerRecords.h"
#include "backend/Documents.h"
#include "net/Guid.h"

namespace {

// Ids compare as GUIDs (the same table in any spelling), other texts as they are.
std::string IdKey(const std::string& id) {
  // Text that is no GUID still gets a key here; such a table is turned down later, after its
  // claim.
  const auto guid = net::Guid::Parse(id);
  return guid ? guid->ToString() : id;
}

}  // namespace

TableOpener::TableOpener(const HostedGames& games, engine::Ref<TablesManager> tables, ServerRecords& records, BackendTableWrites& writes,
                         OpenedSink opened)
    : games_(games), tables_(std::move(tables)), records_(records), writes_(writes), opened_(std::move(opened)) {}

void TableOpener::Open(Request request) {
  // Keys are not taken out again, so a table that failed is not retried by this process, whatever
  // its status becomes.
  if (!requested_.insert(IdKey(request.record.Id)).second) return;
  queue_.push_back(std::move(request));
}

void TableOpener::ListenForAssignedTables(const backend::Documents& documents, const std::string& serverId, TableSettings timings) {
  // Only the address is kept: the documents object must outlive the listening.
  documents_ = &documents;
  serverId_ = serverId;
  listenedTimings_ = std::move(timings);
  KeepListening();
}

void TableOpener::KeepListening() {
  // Does nothing until ListenForAssignedTables has set the documents, nor while the subscription
  // is active. One lost 0.2 seconds after it started is opened again 0.8 seconds later, so a dead
  // connection is not retried every frame.
  if (documents_ == nullptr || assigned_.active() || std::chrono::steady_clock::now() < nextListen_) return;
  nextListen_ = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  // Only an assignment or a status matters here: the counts and commissions the tables write
  // all the time would otherwise bring every assigned table again at each write.
  assigned_ = documents_->Collection("tables").EqualTo("GameServerId", serverId_).WatchingFields({"Status"}).Listen(
      [self = engine::Ref<TableOpener>(this)](const backend::QueryResult& snapshot) {
        // A snapshot may still arrive after this component is gone; the reference then tests
        // false.
        if (self) self->HandleAssigned(snapshot);
      });
}

void TableOpener::HandleAssigned(const backend::QueryResult& snapshot) {
  for (const backend::Change& change : snapshot.changes) {
    if (change.kind == backend::ChangeKind::Removed) continue;
    auto record = change.document.ToRecord<PokerTableSetup>();
    if (!record || record->Status == TableStatus::Terminated || record->Status == TableStatus::Terminating) continue;
    record->Id = change.document.id();
    // The status writes made while opening a table come back as changes as well; its key stops
    // them here, before the log line.
    if (requested_.contains(IdKey(record->Id))) continue;
    Logger::LogInfo("Table " + record->Id + " was assigned to this server: opening it");
    Open(Request{std::move(*record), listenedTimings_, false, false});
  }
}

void TableOpener::OnDestroy() { assigned_.Stop(); }

void TableOpener::Update() {
  KeepListening();
  // Starting a request takes a frame of its own; its claim is looked at in the next one at the
  // earliest.
  if (!current_) {
    if (queue_.empty()) return;
    current_ = std::move(queue_.front());
    queue_.pop_front();
    Begin();
    return;
  }
  switch (step_) {
    case Step::Claim:
      if (!claim_.IsCompleted()) return;
      // Without the claim the table may not be this server's to mark, so its status is left alone.
      if (!claim_.IsCompletedSuccessfully()) return Fail("it could not be claimed for this server: " + claim_.Error(), false);
      // Checked after the claim, so that the Failed status is written to a table this server
      // holds.
      if (const auto id = net::Guid::Parse(current_->record.Id)) {
        currentId_ = *id;
      } else {
        return Fail("its id is not a GUID");
      }
      escrows_ = writes_.ReadEscrows(currentId_);
      step_ = Step::ReadEscrows;
      return;
    case Step::ReadEscrows: {
      if (!escrows_.IsCompleted()) return;
      // A backend failure says nothing against the table itself: its status stays as the claim
      // left it, here and in the next step.
      if (!escrows_.IsCompletedSuccessfully()) return Fail("its escrows could not be read: " + escrows_.Error(), false);
      returned_ = writes_.ReturnEscrows(currentId_, escrows_.Result());
      step_ = Step::ReturnEscrows;
      return;
    }
    case Step::ReturnEscrows: {
      if (!returned_.IsCompleted()) return;
      if (!returned_.IsCompletedSuccessfully()) return Fail("its escrows could not be returned: " + returned_.Error(), false);
      // Chips a server that stopped without returning them left at the table: its users have
      // them back before anyone plays there again.
      std::int64_t chips = 0;
      // Escrows of 300 and 200 are logged as 500 chips to 2 users; with none left there is no
      // message.
      for (const BackendTableWrites::Escrow& escrow : escrows_.Result()) chips += escrow.amount;
      if (chips != 0) {
        Logger::LogWarning("Returned " + std::to_string(chips) + " chips held at table " + currentId_.ToString() + " to " +
                           std::to_string(escrows_.Result().size()) + " users");
      }
      CreateAndActivate();
      return;
    }
    case Step::Activate:
      if (!activated_.IsCompleted()) return;
      ++openedCount_;
      if (opened_ && opening_) opened_(std::move(*opening_));
      // Moving out of an optional leaves it engaged, so it is cleared by hand before the next
      // table.
      opening_.reset();
      current_.reset();
      return;
  }
}

void TableOpener::Begin() {
  step_ = Step::Claim;
  claim_ = current_->configured ? records_.WriteTable(current_->record) : records_.TakeOver(current_->record.Id);
}

void TableOpener::CreateAndActivate() {
  const PokerTableSetup& record = current_->record;
  const HostedGame* game = games_.Find(record.Mode);
  // `record` refers into current_, which Fail resets, so every Fail here must be followed by a
  // return at once.
  if (game == nullptr) return Fail("this server hosts no game of mode " + ToString(record.Mode));
  if (!tables_) return Fail("the server is shutting down", false);
  // The request's timings are the base; what the record and the game decide is written over them.
  TableSettings settings = current_->timings;
  settings.id = currentId_;
  settings.mode = record.Mode;
  settings.name = record.Name;
  settings.minPlayers = record.MinPlayers;
  settings.maxPlayers = record.MaxPlayers;
  settings.maxTotalPlayers = record.MaxTotalPlayers;
  settings.terminationTime = record.TerminationTime;
  settings.gameSettings = game->gameSettings(record);
  const TablesManager::TableCreation created = tables_->CreateTable(settings);
  if (!created.table) return Fail(created.error);
  // The table exists from here on, but the sink is given it only when the write of Active has
  // completed.
  opening_ = ServerSupervisor::OpenTable{record.Id, engine::Ref<TableController>(created.table), current_->endsForGood};
  activated_ = records_.SetTableStatus(record.Id, TableStatus::Active);
  step_ = Step::Activate;
}

void TableOpener::Fail(const std::string& why, bool markFailed) {
  Logger::LogError("Table " + current_->record.Id + " failed: " + why);
  // Needs the id in current_, so it comes before the reset.
  if (markFailed) records_.SetTableStatus(current_->record.Id, TableStatus::Failed);
  current_.reset();
}
