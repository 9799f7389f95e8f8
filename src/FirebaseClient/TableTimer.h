#pragma once

#include <chrono>
#include <string>

#include "FirebaseClient/FirebaseObjects.h"
#include "engine/Component.h"
#include "engine/Ref.h"
#include "ui/Text.h"

class TablesScreen;

// The countdown to a table's termination time, refreshed every frame while shown.
class TableTimer : public engine::Component {
 public:
  engine::Ref<ui::Text> timerText;

  // Follows the table of the lobby and refreshes the text at once.
  void Init(TablesScreen* tablesScreen, std::string tableId);

  // "N/A" without a record or for a table that is neither Initiating nor Active, "Вічний" for
  // more than 1000 days, otherwise hours (any number), minutes and seconds left, "26:03:04",
  // truncated, and 0:00:00 once the time has passed.
  static std::string CountdownText(const BaseTableSetup* record, std::chrono::system_clock::time_point now);

 protected:
  void Update() override { Refresh(); }

 private:
  void Refresh();

  engine::Ref<TablesScreen> tablesScreen;
  std::string tableId;
};
