#pragma once

#include <cstdint>

#include "Core/CardsEnum.h"
#include "Networking/Poker/PokerAction.h"

class PokerTablePlayer;

// One seat of the table view, as the game's client code drives it: the player objects call it
// from their change hooks and remote calls while they are bound to it (PokerTablePlayer::gui).
// The client's seat widget implements it; it reads the bound player's fields itself where a
// call carries no value.
class PokerSeatView {
 public:
  virtual ~PokerSeatView() = default;

  // Resets the seat, but only if it still shows `player`.
  virtual void Clear(PokerTablePlayer& player) = 0;
  virtual void UpdateIsReservedState(bool isInReserve) = 0;
  virtual void SetActiveBackground(bool isTurnTime) = 0;
  virtual void SetAsDisconnected() = 0;
  virtual void SetBalance(int balance) = 0;
  virtual void SetDealer(bool isDealer) = 0;
  virtual void ShowFallenMessage() = 0;
  virtual void ShowIsAllInMessage() = 0;
  // Shows the player's current bet.
  virtual void ShowBet() = 0;
  // The ante chip flies to the bank.
  virtual void ShowBetAnimation(int anteBet) = 0;
  virtual void ShowCardsAsViewed() = 0;
  virtual void UpdateDarkBadge() = 0;
  // The action over the seat after a move.
  virtual void ShowMessage(PokerAction action) = 0;
  virtual void ShowWinAnimation(int totalBank, int finalBet, int remainder, int preWinBalance, int winAmount, bool hasWinners) = 0;
  // The owner's revealed cards and hand value, read from the player's hand data.
  virtual void ShowCardsValues() = 0;
  // A hand shown to everybody at the end of a game.
  virtual void ShowCardsValues(CardsEnum card1, CardsEnum card2, CardsEnum card3, std::uint16_t handValue) = 0;
  virtual void HideCardsValues() = 0;
};
