#pragma once

#include <string>

#include "Core/CardsEnum.h"
#include "FirebaseClient/FirebaseObjects.h"

// One player's start of a match as the match's system entries recorded it: his balance, his
// three cards and his hand value (the history view's first entry of each player).
class PokerPlayerInitialValues {
 public:
  int balance = 0;
  CardsEnum card1 = CardsEnum::None;
  CardsEnum card2 = CardsEnum::None;
  CardsEnum card3 = CardsEnum::None;
  int handValue = 0;

  // The player's values from the match's system entries: the last balance and hand value, the
  // first three cards; anything not recorded keeps its default.
  static PokerPlayerInitialValues FetchFromHistory(const MatchHistory& matchHistory, int playerIndex);
  // "Початковий баланс: ..." with the card names and the hand value in tenths, under the current
  // culture's decimal separator (235 gives 23.5, 230 gives 23).
  std::string FormatText() const;
  // The hand value in tenths as FormatText writes it ("23.5", "23").
  std::string HandValueText() const;
};
