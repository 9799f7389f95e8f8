#pragma once

#include <memory>

#include "FirebaseClient/Tables/TableViewGUIBase.h"

// A list entry of a table of the game, with its blind and buy-in range.
class PokerTableViewGUI : public TableViewGUIBase {
 public:
  engine::Ref<ui::Text> blindText;
  engine::Ref<ui::Text> minBuyInText;
  engine::Ref<ui::Text> maxBuyInText;
  std::shared_ptr<const PokerTableSetup> pokerTableSetup;

  void ViewButtonClicked() override;

 protected:
  void Setup() override;
  void UpdateGUI() override;
};
