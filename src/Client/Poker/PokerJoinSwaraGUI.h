#pragma once

#include "Client/Poker/ClientTableLink.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "ui/Button.h"
#include "ui/Slider.h"
#include "ui/Text.h"
#include "uikit/ModalWindow.h"

class PokerTablePlayer;

// The swara-join window: opened by the accept button when the local player's table balance is
// below the join cost, with a slider for what he brings from his account and the countdown to
// the swara's start. It closes as soon as he may no longer join. When no amount fits, it says
// that his account cannot cover the least amount instead of closing in silence. It sits on the
// modal window's object.
class PokerJoinSwaraGUI : public engine::Component {
 public:
  engine::Ref<uikit::ModalWindow> modalWindow;
  engine::Ref<ui::Text> totalBalanceText;
  engine::Ref<ui::Text> gameBalanceText;
  engine::Ref<ui::Text> tableBuyinText;
  engine::Ref<ui::Text> joinCostText;
  engine::Ref<ui::Text> minBalanceText;
  engine::Ref<ui::Text> maxBalanceText;
  engine::Ref<ui::Text> timerText;
  engine::Ref<ui::Slider> balanceSlider;
  engine::Ref<ui::Button> approveButton;
  engine::Ref<engine::GameObject> insufficientFundsNotice;

  bool IsActive() const { return isActive_; }
  int MinBalance() const { return minBalance_; }
  int MaxBalance() const { return maxBalance_; }

  void FetchTableController();
  void ShowJoinSwaraWindow(PokerTablePlayer& player);
  void HideJoinSwaraWindow();
  void Approve();
  void Decline() { HideJoinSwaraWindow(); }

 protected:
  void Awake() override;
  void Update() override;
  void OnDestroy() override { table_.Release(); }

 private:
  ClientTableLink table_;
  int minBalance_ = 0;
  int maxBalance_ = 0;
  engine::Ref<PokerTablePlayer> player_;
  bool isActive_ = false;
};
