#pragma once

#include <string>

#include "FirebaseClient/FirebaseObjects.h"
#include "FirebaseClient/TableTimer.h"
#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Ref.h"
#include "ui/Text.h"

class TablesScreen;

// The lobby's details panel of one table. Opened from a list entry; while shown it follows its
// table (a change refreshes it, a table that is no longer Active or is gone hides it) and its
// play button joins the table. Hiding it stops it following.
class TableInfoViewGUIBase : public engine::Component {
 public:
  engine::Ref<ui::Text> modeText;
  engine::Ref<ui::Text> nameText;
  engine::Ref<ui::Text> minPlayersText;
  engine::Ref<ui::Text> maxPlayersText;
  engine::Ref<ui::Text> maxTotalPlayersText;
  engine::Ref<ui::Text> playersCountText;
  engine::Ref<ui::Text> viewersCountText;
  engine::Ref<TableTimer> tableTimer;

  // Shows the table, unless the lobby holds no Active record of it.
  void SetViewableTableId(TablesScreen* tablesScreen, const std::string& tableId);
  void Hide();
  // Hides the panel, then joins its table.
  void PlayButtonClicked();

  const std::string& shownTableId() const { return viewableTableId; }
  bool isShown() const { return gameObject().activeSelf(); }
  bool isSubscribed() const { return isSubsrcribed; }

 protected:
  // Fills the labels from the lobby's record; hides the panel when there is no Active record.
  virtual void UpdateGUI();
  // The lobby's record of the shown table, or null.
  const BaseTableSetup* ShownRecord() const;
  void OnDisable() override { Unsubscribe(); }

 private:
  void OnSetupChanged(const std::string& tableId);
  void OnSetupRemoved(const std::string& tableId);
  void Unsubscribe();

  std::string viewableTableId;
  engine::Ref<TablesScreen> tablesScreen;
  bool isSubsrcribed = false;
  engine::EventToken changedToken = 0;
  engine::EventToken removedToken = 0;
};
