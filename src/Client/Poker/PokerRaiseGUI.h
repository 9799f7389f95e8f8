#pragma once

#include "Client/Poker/ClientTableLink.h"
#include "engine/Component.h"
#include "engine/Ref.h"
#include "ui/Slider.h"
#include "ui/Text.h"
#include "uikit/ModalWindow.h"

class PokerTablePlayer;

// The raise window: the local player's bet, the table's bet and blind, his raise range on a
// slider and the countdown of his turn. It sits on the modal window's object, so its countdown
// runs while the window shows; it closes on its buttons, when any turn ends and when its player
// object goes away.
class PokerRaiseGUI : public engine::Component {
 public:
  engine::Ref<uikit::ModalWindow> modalWindow;
  engine::Ref<ui::Text> playerBetText;
  engine::Ref<ui::Text> tableBetText;
  engine::Ref<ui::Text> tableBlindText;
  engine::Ref<ui::Text> minRaiseText;
  engine::Ref<ui::Text> maxRaiseText;
  engine::Ref<ui::Text> timerText;
  engine::Ref<ui::Slider> raiseSlider;

  bool IsActive() const { return isActive_; }

  void FetchTableController();
  void ShowRaiseWindow(PokerTablePlayer& player);
  void HideRaiseWindow();
  // The confirm button: sends the slider's amount while it is still his turn.
  void Raise();
  void Cancel() { HideRaiseWindow(); }

 protected:
  void Awake() override;
  void Update() override;
  void OnDestroy() override { table_.Release(); }

 private:
  ClientTableLink table_;
  engine::Ref<PokerTablePlayer> player_;
  bool isActive_ = false;
};
