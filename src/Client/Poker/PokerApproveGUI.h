#pragma once

#include <string>

#include "Client/Poker/ClientTableLink.h"
#include "Networking/Poker/PokerBuyInLimits.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/Routine.h"
#include "ui/Button.h"
#include "ui/Slider.h"
#include "ui/Text.h"
#include "uikit/ModalWindow.h"

class PokerTableController;
class PokerTablePlayer;

// The buy-in window: opens one frame after the seated local player starts waiting for approval
// (his first buy-in and every re-approval), with a slider between the least and the most he
// may bring, the approval countdown, and a leave button (give up the seat) or a skip button
// (approve bringing nothing). It sits on the modal window's object.
//
// A hide cancels a show still pending. A player whose account cannot cover the least amount
// and who has less than a blind on the table is told so in the window instead of being
// approved with nothing.
class PokerApproveGUI : public engine::Component {
 public:
  engine::Ref<uikit::ModalWindow> modalWindow;
  engine::Ref<engine::GameObject> declineLeaveButton;
  engine::Ref<engine::GameObject> declineSkipButton;
  engine::Ref<ui::Text> totalBalanceText;
  engine::Ref<ui::Text> gameBalanceText;
  engine::Ref<ui::Text> tableBuyinText;
  engine::Ref<ui::Text> tableBlindText;
  engine::Ref<ui::Text> minBalanceText;
  engine::Ref<ui::Text> maxBalanceText;
  engine::Ref<ui::Text> timerText;
  engine::Ref<ui::Slider> balanceSlider;
  // The confirm button and the notice shown when no amount fits.
  engine::Ref<ui::Button> approveButton;
  engine::Ref<engine::GameObject> insufficientFundsNotice;

  bool IsActive() const { return isActive_; }
  bool IsShowPending() const { return pendingShow_.IsRunning(); }
  int MinBalance() const { return minBalance_; }
  int MaxBalance() const { return maxBalance_; }

  void FetchTableController();
  void ShowApproveWindow(PokerTablePlayer& player);
  void HideApproveWindow();
  void Approve();
  void DeclineSkip();
  void DeclineLeave();

  static PokerBuyInLimits GetBalanceLimits(const PokerTablePlayer& player, const PokerTableController& table);
  // "balance (+balanceToAdd)" while a game runs and a top-up waits, else the balance.
  static std::string GameBalanceText(const PokerTablePlayer& player, const PokerTableController& table);

 protected:
  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void OpenWindow();
  void UpdateDeclineButtons(const PokerTablePlayer& player, const PokerTableController& table);

  ClientTableLink table_;
  int minBalance_ = 0;
  int maxBalance_ = 0;
  engine::Ref<PokerTablePlayer> player_;
  bool isActive_ = false;
  engine::RoutineHandle pendingShow_;
};
