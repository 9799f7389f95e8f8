#pragma once

#include "FirebaseClient/Tables/TableInfoViewGUIBase.h"

// The details panel of a table of the game: also its commission, blind and buy-in range.
class PokerTableInfoViewGUI : public TableInfoViewGUIBase {
 public:
  engine::Ref<ui::Text> commissionText;
  engine::Ref<ui::Text> blindText;
  engine::Ref<ui::Text> minBuyinText;
  engine::Ref<ui::Text> maxBuyinText;

 protected:
  void UpdateGUI() override;
};
