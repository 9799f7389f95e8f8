#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "Networking/TableController.h"
#include "engine/Ref.h"

class ServerRecords;
class TablesManager;

// Watches a running table server: the first termination signal starts the soft termination
// (the hosted tables are marked Terminating), the second forces it, a third quits at once; a
// table that has closed is marked Terminated in the backend.
class ServerSupervisor : public engine::Component {
 public:
  // A table this server opened; it has closed once its object is gone (a reference tested
  // each frame, which costs nothing like a search of the manager's tables).
  struct OpenTable {
    std::string id;
    engine::Ref<TableController> table;
  };

  ServerSupervisor(const std::atomic<int>& signals, engine::Ref<TablesManager> tables, ServerRecords& records,
                   std::vector<OpenTable> openTables);

  // Marks every table still open as Terminated (the process is about to exit).
  void CloseRemaining();

 protected:
  void Update() override;

 private:
  void OnSignal(int count);
  void MarkClosedTables();

  const std::atomic<int>& signals_;
  engine::Ref<TablesManager> tables_;
  ServerRecords& records_;
  std::vector<OpenTable> openTables_;
  int handledSignals_ = 0;
};
