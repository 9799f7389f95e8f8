/*
 * Extends the base panel's refresh with the labels that need the poker form of the lobby's record.
 */
#include "FirebaseClient/Tables/PokerTableInfoViewGUI.h"

#include <string>

#include "Core/GamesHelperTools.h"

void PokerTableInfoViewGUI::UpdateGUI() {
  // May hide the panel; the labels below are still written if a record exists.
  TableInfoViewGUIBase::UpdateGUI();
  const auto* poker = dynamic_cast<const PokerTableSetup*>(ShownRecord());
  if (poker == nullptr) return;
  if (commissionText) commissionText->SetText(GamesHelperTools::FormatCommission(poker->Commission));
  if (blindText) blindText->SetText(std::to_string(poker->Blind));
  if (minBuyinText) minBuyinText->SetText(std::to_string(poker->MinBuyIn));
  if (maxBuyinText) maxBuyinText->SetText(std::to_string(poker->MaxBuyIn));
}
