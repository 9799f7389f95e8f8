/*
 * Holds the record of one list entry and writes its common labels. Setup comes before UpdateGUI
 * because derived entries draw from what Setup took out of the new record.
 */
#include "FirebaseClient/Tables/TableViewGUIBase.h"

#include <string>

#include "FirebaseClient/TablesScreen.h"

void TableViewGUIBase::SetTablesScreen(TablesScreen* screen) { tablesScreen = screen; }

void TableViewGUIBase::SetupAndUpdateGUI(std::shared_ptr<const BaseTableSetup> tableSetup) {
  baseTableSetup = std::move(tableSetup);
  Setup();
  UpdateGUI();
}

void TableViewGUIBase::UpdateGUI() {
  if (baseTableSetup == nullptr) return;
  if (nameText) nameText->SetText(baseTableSetup->Name);
  if (playerCount) playerCount->SetProgress(baseTableSetup->PlayersCount, baseTableSetup->MaxPlayers);
  // Repeated at each refresh, which also redraws the countdown at once.
  if (tableTimer) tableTimer->Init(tablesScreen.get(), baseTableSetup->Id);
}
