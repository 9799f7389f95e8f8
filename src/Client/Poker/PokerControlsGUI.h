#pragma once

#include <string>

#include "Client/Poker/ClientTableLink.h"
#include "Core/PokerMoves.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "ui/Text.h"
#include "uikit/ModalWindow.h"

class PokerTablePlayer;

// The local player's control panel: each frame it shows what he may do now (take a seat,
// return to the game, one of the six moves, join a pending swara, add balance, leave the seat)
// and turns his taps into his commands; the server checks every command again. Its own object
// is the panel, shown once both the local player and the table are known.
class PokerControlsGUI : public engine::Component {
 public:
  engine::Ref<engine::GameObject> notInTableControls;
  engine::Ref<engine::GameObject> inTableControls;
  engine::Ref<engine::GameObject> inGameUI;
  engine::Ref<engine::GameObject> turnUI;
  engine::Ref<engine::GameObject> offGameUI;
  engine::Ref<uikit::ModalWindow> leaveTableModal;
  engine::Ref<engine::GameObject> fallButton;
  engine::Ref<engine::GameObject> matchButton;
  engine::Ref<engine::GameObject> raiseButton;
  engine::Ref<engine::GameObject> allInButton;
  engine::Ref<engine::GameObject> darkCheckButton;
  engine::Ref<engine::GameObject> viewCardsButton;
  engine::Ref<engine::GameObject> addBalanceButton;
  engine::Ref<engine::GameObject> swaraJoinUI;
  engine::Ref<ui::Text> swaraJoinText;
  // "{0}" becomes the table's swara join cost.
  std::string swaraJoinTextPattern = "{0}";

  void FetchTableController();
  void Show(PokerTablePlayer& player);
  void Hide();
  void UpdateGUI();
  bool CanAddBalance() const;
  bool CanSendMoveClick(PokerMoves move) const;

  void MatchClicked();
  void AllInClicked();
  void DarkCheckClicked();
  void FallClicked();
  void ViewCardsClicked();
  void RaiseClicked();
  void RefuseSwaraJoinClicked();
  void AcceptSwaraJoinClicked();
  void AddBalanceClicked();
  void LeaveTableButtonClicked();
  void LeaveTableConfirmed();
  void ReturnToGameClicked();

 protected:
  void Awake() override;
  void Update() override { UpdateGUI(); }
  void OnDestroy() override { table_.Release(); }

 private:
  void SetTableController();
  // The local player and the table while both live.
  PokerTablePlayer* Player() const;

  ClientTableLink table_;
  engine::Ref<PokerTablePlayer> player_;
};
