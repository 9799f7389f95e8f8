#include "Core/PokerHandValueEvaluator.h"

#include <algorithm>
#include <array>
#include <cstdint>

// The rule's steps, with the working state in locals. Cards are looked up once in a table of
// (value, rank, suit); the working list is sorted by a three-element min/max network on packed
// keys (value above card number), which compiles without branches. The order of equal values is
// free, and no step depends on it.

namespace {

constexpr int CardNumberCount = 52;

struct CardFacts {
  std::uint8_t value;
  std::uint8_t rank;
  std::uint8_t suit;
};

// Index 0 (None) is never read: EvaluateHandValue answers 0 for a hand holding it.
constexpr std::array<CardFacts, CardNumberCount + 1> MakeCardFacts() {
  std::array<CardFacts, CardNumberCount + 1> facts{};
  for (int number = 1; number <= CardNumberCount; ++number) {
    const int rank = (number - 1) % 13;
    const int suit = (number - 1) / 13;
    int value = rank == 0 ? 11 : rank <= 9 ? rank + 1 : 10;
    if (number == static_cast<int>(PokerHandValueEvaluator::Joker)) value = 100;
    facts[static_cast<std::size_t>(number)] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(rank),
                                               static_cast<std::uint8_t>(suit)};
  }
  return facts;
}

constexpr std::array<CardFacts, CardNumberCount + 1> Facts = MakeCardFacts();

// Branch-free larger and smaller of two keys (a compiler may turn std::max into a jump, which
// mispredicts on random hands).
constexpr unsigned Larger(unsigned x, unsigned y) noexcept { return x ^ ((x ^ y) & (0u - static_cast<unsigned>(x < y))); }
constexpr unsigned Smaller(unsigned x, unsigned y) noexcept { return y ^ ((x ^ y) & (0u - static_cast<unsigned>(x < y))); }

}  // namespace

inline int PokerHandValueEvaluator::GetCardValue(CardsEnum card) noexcept {
  return Facts[static_cast<std::size_t>(card)].value;
}

inline int PokerHandValueEvaluator::GetSuit(CardsEnum card) noexcept {
  return Facts[static_cast<std::size_t>(card)].suit;
}

inline int PokerHandValueEvaluator::GetRank(CardsEnum card) noexcept {
  return Facts[static_cast<std::size_t>(card)].rank;
}

// Three of a kind, or the joker with a pair: 330 for aces, 316 + rank index otherwise; else 0.
inline int PokerHandValueEvaluator::GetTripleScore(const Hand& hand) noexcept {
  const int r0 = GetRank(hand.cards[0].card);
  const int r1 = GetRank(hand.cards[1].card);
  const int r2 = GetRank(hand.cards[2].card);
  const bool triple = (hand.hasJoker | (r0 == r1)) & (r1 == r2);  // bitwise: no jumps
  const int score = r1 == 0 ? 330 : 316 + r1;
  return triple ? score : 0;
}

inline int PokerHandValueEvaluator::GetSuitScore(const Hand& hand) noexcept {
  const int a = hand.cards[0].value;
  const int b = hand.cards[1].value;
  const int c = hand.cards[2].value;
  const int sa = GetSuit(hand.cards[0].card);
  const int sb = GetSuit(hand.cards[1].card);
  const int sc = GetSuit(hand.cards[2].card);
  // With the joker (the card of value a): it counts as an 11 added to the better suit of the
  // other two cards; b >= c, so the larger of them is b.
  const int joker = (sb == sc ? b + c : b) * 10 + 110;
  // Without it: all three suited, the sum; exactly two suited, that pair (even when the third
  // card is worth more); all suits differ, the largest value (a). Written as a sum of 0/1
  // factors so that random hands cost no mispredicted jumps: when all three are suited, the
  // three pair terms add up to twice the sum, and the correction takes one sum away.
  const int ab = sa == sb, ac = sa == sc, bc = sb == sc;
  const int all = ab & bc;
  const int none = 1 - (ab | ac | bc);
  const int plain = (ab * (a + b) + ac * (a + c) + bc * (b + c) - all * (a + b + c) + none * a) * 10;
  return hand.hasJoker ? joker : plain;
}

inline int PokerHandValueEvaluator::GetTwoAcesScore(const Hand& hand) noexcept {
  const int aces = (hand.cards[0].value == 11) + (hand.cards[1].value == 11) + (hand.cards[2].value == 11);
  // With the joker, one ace among the other two cards is enough.
  return aces >= (hand.hasJoker ? 1 : 2) ? 220 : 0;
}

int PokerHandValueEvaluator::EvaluateHandValue(CardsEnum card1, CardsEnum card2, CardsEnum card3) noexcept {
  const unsigned n1 = static_cast<unsigned>(card1) - 1u;
  const unsigned n2 = static_cast<unsigned>(card2) - 1u;
  const unsigned n3 = static_cast<unsigned>(card3) - 1u;
  if (std::max(std::max(n1, n2), n3) >= static_cast<unsigned>(CardNumberCount)) return 0;  // None, or no card

  // 1-2. The working list sorted by value, highest first.
  const auto key = [](CardsEnum card) {
    return (static_cast<unsigned>(GetCardValue(card)) << 8) | static_cast<unsigned>(card);
  };
  const unsigned k1 = key(card1), k2 = key(card2), k3 = key(card3);
  const unsigned high12 = Larger(k1, k2), low12 = Smaller(k1, k2);
  const unsigned first = Larger(high12, k3), rest = Smaller(high12, k3);
  const unsigned second = Larger(rest, low12), third = Smaller(rest, low12);
  Hand hand{};
  hand.cards[0] = {static_cast<CardsEnum>(first & 0xFFu), static_cast<int>(first >> 8)};
  hand.cards[1] = {static_cast<CardsEnum>(second & 0xFFu), static_cast<int>(second >> 8)};
  hand.cards[2] = {static_cast<CardsEnum>(third & 0xFFu), static_cast<int>(third >> 8)};

  // 3. The joker, worth 100, sorts first when present.
  hand.hasJoker = hand.cards[0].card == Joker;

  // 4-5. A triple score above 0 is the hand value.
  const int triple = GetTripleScore(hand);

  // 6-8. Otherwise the larger of the suit score and the two-aces score.
  const int best = std::max(GetSuitScore(hand), GetTwoAcesScore(hand));
  return triple > 0 ? triple : best;
}
