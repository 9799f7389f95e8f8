#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "Networking/TableController.h"
#include "engine/Ref.h"

class LeaseKeeper;
class ServerRecords;
class TablesManager;

// Watches a running table server: the first termination signal starts the soft termination
// (the hosted tables are marked Terminating), the second forces it, a third quits at once; a
// table that has closed is marked Terminated in the backend. It renews the server's lease, and
// quits at once when another process has claimed the id (nothing it writes would be taken).
class ServerSupervisor : public engine::Component {
 public:
  // A table this server opened; it has closed once its object is gone (a reference tested
  // each frame, which costs nothing like a search of the manager's tables).
  struct OpenTable {
    std::string id;
    engine::Ref<TableController> table;
    // A configured table without an id is made anew at every start: when it closes its time
    // ends too, so that no later start opens it again.
    bool endsForGood = false;
  };

  ServerSupervisor(const std::atomic<int>& signals, engine::Ref<TablesManager> tables, ServerRecords& records, LeaseKeeper& lease,
                   std::vector<OpenTable> openTables);

  // A table opened while the server runs.
  void Add(OpenTable table) { openTables_.push_back(std::move(table)); }
  // Marks every table still open as Terminated (the process is about to exit).
  void CloseRemaining();

 protected:
  void Update() override;

 private:
  void OnSignal(int count);
  void MarkClosedTables();
  void MarkTerminated(const OpenTable& open);

  const std::atomic<int>& signals_;
  engine::Ref<TablesManager> tables_;
  ServerRecords& records_;
  LeaseKeeper& lease_;
  std::vector<OpenTable> openTables_;
  bool leaseLost_ = false;
  int handledSignals_ = 0;
};
