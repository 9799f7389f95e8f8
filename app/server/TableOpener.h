#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "FirebaseClient/FirebaseObjects.h"
#include "HostedGames.h"
#include "Networking/BackendTableWrites.h"
#include "Networking/TableSettings.h"
#include "ServerSupervisor.h"
#include "backend/QueryResult.h"
#include "backend/Subscription.h"
#include "engine/Component.h"
#include "engine/Ref.h"
#include "tasks/Task.h"

namespace backend {
class Documents;
}
class ServerRecords;
class TablesManager;

// Opens the tables this server hosts, one after another, without holding up the frame loop:
// it claims the stored record (a configured table's whole record, an assigned table's server id
// and Initiating status), gives every escrow left at the table back to its users (chips of a
// server that stopped without returning them), creates the table and marks it Active — or marks
// it Failed with a logged reason. The tables asked for at start come first; after that a
// listener on the tables assigned to this server opens each new one that is not Terminated or
// Terminating (a table made by the operator for a running server). The listener hears only of
// assignments and status changes, not of the counts the tables keep writing. A table is opened
// at most once per process.
class TableOpener : public engine::Component {
 public:
  struct Request {
    PokerTableSetup record;
    TableSettings timings;   // the timing fields count
    bool configured = false;  // the configuration's table: its whole record is written
    bool endsForGood = false;
  };
  // Given every table that opened.
  using OpenedSink = std::function<void(ServerSupervisor::OpenTable)>;

  TableOpener(const HostedGames& games, engine::Ref<TablesManager> tables, ServerRecords& records, BackendTableWrites& writes, OpenedSink opened);

  void Open(Request request);
  // Nothing queued or being opened.
  bool idle() const { return !current_ && queue_.empty(); }
  int openedCount() const { return openedCount_; }

  // From now on opens the tables assigned to `serverId` that appear while the server runs,
  // with these timings.
  void ListenForAssignedTables(const backend::Documents& documents, const std::string& serverId, TableSettings timings);

 protected:
  void Update() override;
  void OnDestroy() override;

 private:
  enum class Step { Claim, ReadEscrows, ReturnEscrows, Activate };

  void Begin();
  void Fail(const std::string& why, bool markFailed = true);
  void CreateAndActivate();
  void HandleAssigned(const backend::QueryResult& snapshot);
  void KeepListening();

  const HostedGames& games_;
  engine::Ref<TablesManager> tables_;
  ServerRecords& records_;
  BackendTableWrites& writes_;
  OpenedSink opened_;
  std::deque<Request> queue_;
  std::set<std::string> requested_;  // table ids in canonical GUID text (or as given)
  std::optional<Request> current_;
  Step step_ = Step::Claim;
  net::Guid currentId_;
  tasks::Task<void> claim_ = tasks::Task<void>::Completed();
  tasks::Task<std::vector<BackendTableWrites::Escrow>> escrows_ = tasks::Task<std::vector<BackendTableWrites::Escrow>>::FromResult({});
  tasks::Task<void> returned_ = tasks::Task<void>::Completed();
  tasks::Task<void> activated_ = tasks::Task<void>::Completed();
  std::optional<ServerSupervisor::OpenTable> opening_;
  int openedCount_ = 0;
  // The listener, started again (at most once a second) when its connection is lost.
  const backend::Documents* documents_ = nullptr;
  std::string serverId_;
  TableSettings listenedTimings_;
  backend::Subscription assigned_;
  std::chrono::steady_clock::time_point nextListen_{};
};
