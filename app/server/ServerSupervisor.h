#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Ref.h"

class ServerRecords;
class TablesManager;

// Watches a running table server: the first termination signal starts the soft termination
// (the hosted tables are marked Terminating), the second forces it, a third quits at once; a
// table that has closed is marked Terminated in the backend.
class ServerSupervisor : public engine::Component {
 public:
  ServerSupervisor(const std::atomic<int>& signals, engine::Ref<TablesManager> tables, ServerRecords& records,
                   std::vector<std::string> openTableIds);

  // Marks every table still open as Terminated (the process is about to exit).
  void CloseRemaining();
  const std::vector<std::string>& openTableIds() const { return openTableIds_; }

 protected:
  void Update() override;

 private:
  void OnSignal(int count);
  void MarkClosedTables();

  const std::atomic<int>& signals_;
  engine::Ref<TablesManager> tables_;
  ServerRecords& records_;
  std::vector<std::string> openTableIds_;
  int handledSignals_ = 0;
};
