/*
 * Shows a poker table in the lobby's list. Setup casts the shared record once and UpdateGUI reads
 * the result, so Setup has to run before UpdateGUI for each new record.
 */
#include "FirebaseClient/Tables/PokerTableViewGUI.h"

#include <string>

#include "FirebaseClient/Tables/PokerTableInfoViewGUI.h"
#include "FirebaseClient/TablesScreen.h"
#include "engine/Log.h"

void PokerTableViewGUI::Setup() {
  if (auto poker = std::dynamic_pointer_cast<const PokerTableSetup>(baseTableSetup)) {
    pokerTableSetup = std::move(poker);
  } else {
    engine::Log::Error("Invalid table setup type");
  }
}

void PokerTableViewGUI::UpdateGUI() {
  if (pokerTableSetup != nullptr) {
    if (blindText) blindText->SetText(std::to_string(pokerTableSetup->Blind));
    if (minBuyInText) minBuyInText->SetText(std::to_string(pokerTableSetup->MinBuyIn));
    if (maxBuyInText) maxBuyInText->SetText(std::to_string(pokerTableSetup->MaxBuyIn));
  }
  TableViewGUIBase::UpdateGUI();
}

void PokerTableViewGUI::ViewButtonClicked() {
  if (!tablesScreen || !tablesScreen->pokerTableInfoViewGUI || baseTableSetup == nullptr) return;
  // The panel gets the id, not the record, so it looks the table up itself and sees later changes.
  tablesScreen->pokerTableInfoViewGUI->SetViewableTableId(tablesScreen.get(), baseTableSetup->Id);
}
