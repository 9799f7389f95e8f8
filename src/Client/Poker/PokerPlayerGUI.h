#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Chat/ChatSeat.h"
#include "Client/PlayerActionMessageGUI.h"
#include "Client/Poker/PokerCardGUI.h"
#include "Client/Poker/PokerChipGUI.h"
#include "Networking/Poker/PokerSeatView.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/Ref.h"
#include "engine/Routine.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/Text.h"
#include "uikit/ProgressBar.h"

class PokerTableController;
class PokerTableGUI;
class PokerTablePlayer;

// The view of one seat of the table: free (a take-this-seat button), or bound to the player
// object that sits there and showing his avatar, nickname, balance, cards, hand value, dealer
// and dark-play marks, turn highlight, countdown bars, action messages, bet chip, chat bubbles
// and the end-of-game win sequence. The table view makes one per seat and binds it; the
// player's change hooks and remote calls drive it through PokerSeatView.
//
// Binding a new player resets the seat first, so nothing of the player before (turn highlight,
// chip, cards, badge, messages, bubbles, win banner, disconnected look) stays on it.
//
// Chat bubbles (ChatSeat): ShowSentMessage and ShowEmoji put a text or an emoji over the seat
// for actionMessageShowTime seconds (one at a time, the newer replaces the other); the
// SeatChatBubbles beside it routes the bound player's chat items here.
class PokerPlayerGUI : public engine::Component, public PokerSeatView, public ChatSeat {
 public:
  // Set by the table view when it makes the seat.
  engine::Ref<engine::GameObject> itemsPosition;
  engine::Ref<PokerChipGUI> chipGUI;
  int relativePosition = 0;

  // Scene values.
  engine::Ref<engine::GameObject> playerGUI;
  engine::Ref<engine::GameObject> reservedGUI;
  engine::Ref<engine::GameObject> freeGUI;
  engine::Ref<engine::GameObject> infoPanel;
  engine::Ref<ui::Image> avatarImage;
  engine::Ref<engine::GameObject> avatarDisconnected;
  engine::Ref<ui::Text> playerNicknameText;
  engine::Ref<ui::Text> balanceText;
  engine::Ref<engine::GameObject> cardsParent;
  std::vector<engine::Ref<PokerCardGUI>> cards;
  engine::Ref<engine::GameObject> pointsBadge;
  engine::Ref<ui::Text> pointsBadgeText;
  engine::Ref<PlayerActionMessageGUI> message;
  engine::Color fallenColor;
  engine::Color raiseColor;
  engine::Color matchColor;
  engine::Color allInColor;
  engine::Color darkCheckColor;
  float actionMessageShowTime = 3.0f;
  engine::Ref<engine::GameObject> dealerIcon;
  engine::Ref<engine::GameObject> darkBetIcon;
  engine::Ref<engine::GameObject> activeBackground;
  engine::Ref<uikit::ProgressBar> turnProgressBar;
  engine::Ref<uikit::ProgressBar> returnProgressBar;
  engine::Ref<engine::GameObject> winMessage;
  engine::Ref<ui::Text> winValueText;
  engine::Ref<ui::Image> emojiImage;
  engine::Ref<engine::GameObject> sentMessageBox;
  engine::Ref<ui::Text> sentMessageText;
  int maxSentMessageVisibleLength = 20;
  // The free-seat button; its click asks for this seat.
  engine::Ref<ui::Button> freeSeatButton;

  // The bound player, or nullptr for a free seat (or once his object is gone).
  PokerTablePlayer* BoundPlayer() const { return player_.get(); }
  bool IsActive() const { return gameObject().activeSelf(); }
  // The win sequence runs; balance changes wait for its end.
  bool IsFinishingGame() const { return isFinishingGame_; }

  // Binds the player after a reset, and draws him completely.
  void SetPlayer(PokerTablePlayer& player);
  void UpdateFreeState();
  void ReserveButtonClicked();
  void OnRuntimeAllIn();

  // PokerSeatView.
  void Clear(PokerTablePlayer& player) override;
  void UpdateIsReservedState(bool isReserved) override;
  void SetActiveBackground(bool isTurnTime) override;
  void SetAsDisconnected() override;
  void SetBalance(int balance) override;
  void SetDealer(bool isDealer) override;
  void ShowFallenMessage() override;
  void ShowIsAllInMessage() override;
  void ShowBet() override;
  void ShowBetAnimation(int value) override;
  void ShowCardsAsViewed() override;
  void UpdateDarkBadge() override;
  void ShowMessage(PokerAction action) override;
  void ShowWinAnimation(int totalBank, int finalBet, int remainder, int preWinBalance, int winAmount, bool hasWinners) override;
  void ShowCardsValues() override;
  void ShowCardsValues(CardsEnum card1, CardsEnum card2, CardsEnum card3, std::uint16_t score) override;
  void HideCardsValues() override;

  void SetBalanceForce(int balance);
  void HideMessage();
  engine::Vector2 GetCardRectPos(int index) const;
  void ShowCard(int index);
  void HideAllCards();
  void ShowCards();

  // ChatSeat.
  std::uint32_t BoundPlayerNetId() const override;
  void ShowSentMessage(std::string_view text) override;
  void ShowEmoji(int emojiId) override;

  // The hand-value badge text: "26.5 Б" for 265, with the current culture's separator.
  static std::string PointsText(std::uint16_t score);
  // A chat text longer than `maxLength` 16-bit units is cut there and ends in "...".
  static std::string VisibleChatText(std::string_view text, int maxLength);

 protected:
  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  // The client's table and the table view, looked up at each use.
  static PokerTableController* Table();
  static PokerTableGUI* TableView();
  // The free look; `newPlayer` also takes down the chat text of the player before.
  void Reset(bool newPlayer);
  void ShowActionMessage(std::string_view text, engine::Color color);
  void RestartHideTimer(engine::RoutineHandle& timer, engine::GameObject* bubble);
  void StopTimer(engine::RoutineHandle& timer);
  void PlayChipSound() const;
  void UpdateBars();
  static void SetShown(const engine::Ref<engine::GameObject>& object, bool shown);
  static void SetBar(const engine::Ref<uikit::ProgressBar>& bar, bool visible, double fill);

  // The win sequence's steps.
  void WinRemainderStep(int remainder, int finalBet);
  void WinBetStep(int finalBet);
  void WinStep(int winAmount);
  void WinCompleted();

  engine::Ref<PokerTablePlayer> player_;
  bool isFinishingGame_ = false;
  bool chipMoveAnimationActive_ = false;
  engine::RoutineHandle hideMessageRoutine_;
  engine::RoutineHandle hideEmojiRoutine_;
  engine::RoutineHandle hideSentMessageRoutine_;
  engine::EventToken freeSeatClick_ = 0;
};
