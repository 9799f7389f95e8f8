#pragma once

#include <cstdint>

#include "Core/CardsEnum.h"
#include "Core/DeckSizeEnum.h"

// A deck of 52, 36 or 21 cards dealt by uniform random draw.
//
// The cards still in the deck are a 64-bit set: bit j (0 <= j <= 51) is set when card number
// j + 1 is in the deck; bits 52-63 are always clear. CardsCount() always equals the number of set
// bits; only the constructor and PullCard change either. A deck is used by one thread.
class CardsDeck {
 public:
  // The number of card numbers a deck can hold.
  static constexpr int length = 52;

  // Small21: Ace, Ten, Jack, Queen, King of each suit and SevenOfSpades (0xF00F807C03E41).
  // Medium36: Ace and Six to King of each suit (0xFF0FF87FC3FE1).
  // Full52, and any value that is not a member of DeckSizeEnum: every card (0xFFFFFFFFFFFFF).
  explicit CardsDeck(DeckSizeEnum size) noexcept;

  // Number of cards still in the deck.
  int CardsCount() const noexcept { return cardsCount; }
  // The set of the cards still in the deck (bit j is card number j + 1); read-only.
  std::uint64_t Cards() const noexcept { return cards; }
  // True when `card` is still in the deck (false for None and for values above 52).
  bool Contains(CardsEnum card) const noexcept;

  // Removes one card chosen uniformly at random among those left and returns it; None when the
  // deck is empty (the deck is then unchanged and no random number is drawn). The draw is
  // k = engine::Random::Range(0, CardsCount()), and the card is the k-th set bit counted upward
  // from bit 0 (k = 0 is the lowest card left). A random source that breaks its contract and
  // answers k outside [0, CardsCount()) is taken modulo CardsCount(), so the walk never leaves
  // the set (with one card left, that card is returned whatever the source gives).
  CardsEnum PullCard();

  // Developer listing (not used by the game): one info line of the engine log with the text
  // "Count: {n}\n\n" followed by the name of every card still in the deck, in ascending card
  // number, each followed by "\n".
  void ListAll() const;

 private:
  std::uint64_t cards;
  int cardsCount;
};
