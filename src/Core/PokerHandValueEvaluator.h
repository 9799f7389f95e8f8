#pragma once

#include <array>

#include "Core/CardsEnum.h"

// The value of a three-card hand: the higher value wins, equal values tie. The
// integer counts tenths of a point (shown to users divided by 10 with one decimal).
//
// Card values: the joker (SevenOfSpades) 100, an Ace 11, Two to Ten their face value, Jack,
// Queen and King 10. The hand value is the triple score when it is above 0 (three of a kind, or
// the joker with a pair: 330 for aces, 316 + rank index otherwise), else the larger of the suit
// score and the two-aces score (220). Range: 30 to 330 in the full deck, 70 to 330 in the
// 36-card deck, 100 to 330 in the 21-card deck.
//
// The working list and the joker flag are locals of each call, so an evaluation is reentrant and
// may run on any thread.
//
// A hand holding None, or any value that is not a card (above 52), has the value 0: below every
// real hand, and never an out-of-range index.
class PokerHandValueEvaluator {
 public:
  PokerHandValueEvaluator() = delete;

  static constexpr CardsEnum Joker = CardsEnum::SevenOfSpades;

  // The hand value; the order of the three arguments does not change it. Duplicated cards (not
  // dealt by a deck) are valued by the same steps.
  static int EvaluateHandValue(CardsEnum card1, CardsEnum card2, CardsEnum card3) noexcept;

 private:
  struct ValuedCard {
    CardsEnum card;
    int value;
  };
  // The working state of one evaluation: the three cards sorted by value, highest first, and
  // whether the first is the joker.
  struct Hand {
    std::array<ValuedCard, 3> cards;
    bool hasJoker;
  };

  static int GetCardValue(CardsEnum card) noexcept;
  static int GetSuit(CardsEnum card) noexcept;
  static int GetRank(CardsEnum card) noexcept;
  static int GetTripleScore(const Hand& hand) noexcept;
  static int GetSuitScore(const Hand& hand) noexcept;
  static int GetTwoAcesScore(const Hand& hand) noexcept;
};
