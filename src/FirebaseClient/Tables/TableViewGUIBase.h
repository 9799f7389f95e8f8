#pragma once

#include <memory>

#include "FirebaseClient/CountProgressBar.h"
#include "FirebaseClient/FirebaseObjects.h"
#include "FirebaseClient/TableTimer.h"
#include "engine/Component.h"
#include "engine/Ref.h"
#include "ui/Text.h"

class TablesScreen;

// One table's entry in the lobby's list: its name, its players against its seats and the
// countdown to its end. The lobby creates, refreshes, orders and destroys entries.
class TableViewGUIBase : public engine::Component {
 public:
  engine::Ref<ui::Text> nameText;
  engine::Ref<CountProgressBar> playerCount;
  engine::Ref<TableTimer> tableTimer;
  // The record shown: the lobby's own record of the table.
  std::shared_ptr<const BaseTableSetup> baseTableSetup;
  engine::Ref<TablesScreen> tablesScreen;

  // The list's sort key: the record's Order.
  int Order() const { return baseTableSetup != nullptr ? baseTableSetup->Order : 0; }

  void SetTablesScreen(TablesScreen* screen);
  void SetupAndUpdateGUI(std::shared_ptr<const BaseTableSetup> tableSetup);
  // The entry's button: opens the table's details.
  virtual void ViewButtonClicked() = 0;

 protected:
  friend class TablesScreen;

  // Takes the game's view of baseTableSetup.
  virtual void Setup() = 0;
  // Writes the record into the labels.
  virtual void UpdateGUI();
};
