#include "Core/PokerHandValueEvaluator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "Core/CardsDeck.h"

using C = CardsEnum;

namespace {

// The rule written out step by step (a working list of (card, value) pairs sorted by
// value), as the reference the evaluator must agree with on every hand.
int ReferenceHandValue(C card1, C card2, C card3) {
  auto rank = [](C card) { return (static_cast<int>(card) - 1) % 13; };
  auto suit = [](C card) { return (static_cast<int>(card) - 1) / 13; };
  auto cardValue = [&](C card) {
    if (card == C::SevenOfSpades) return 100;
    const int r = rank(card);
    if (r == 0) return 11;
    if (r >= 1 && r <= 9) return r + 1;
    return 10;
  };
  std::vector<std::pair<C, int>> cards;
  for (C card : {card1, card2, card3}) cards.emplace_back(card, cardValue(card));
  std::sort(cards.begin(), cards.end(), [](const auto& x, const auto& y) { return x.second > y.second; });
  const bool hasJoker = cards[0].first == C::SevenOfSpades;

  int triple = 0;
  {
    const std::size_t s = hasJoker ? 1 : 0;
    const int a = rank(cards[s].first);
    bool same = true;
    for (std::size_t i = s + 1; i < cards.size(); ++i) same = same && rank(cards[i].first) == a;
    if (same) triple = a == 0 ? 330 : 316 + a;
  }
  if (triple > 0) return triple;

  const int a = cards[0].second, b = cards[1].second, c = cards[2].second;
  const int sa = suit(cards[0].first), sb = suit(cards[1].first), sc = suit(cards[2].first);
  int suitScore;
  if (hasJoker) {
    suitScore = sb == sc ? (b + c) * 10 + 110 : std::max(b, c) * 10 + 110;
  } else if (sa == sb && sb == sc) {
    suitScore = (a + b + c) * 10;
  } else if (sa == sb || sa == sc || sb == sc) {
    suitScore = (sa == sb ? a + b : sa == sc ? a + c : b + c) * 10;
  } else {
    suitScore = std::max({a, b, c}) * 10;
  }
  int twoAces;
  if (hasJoker) {
    twoAces = (b == 11 || c == 11) ? 220 : 0;
  } else {
    twoAces = ((a == 11) + (b == 11) + (c == 11)) >= 2 ? 220 : 0;
  }
  return std::max(suitScore, twoAces);
}

struct HandCase {
  std::array<C, 3> cards;
  int value;
};

// Worked example hands with their known values.
const HandCase PartExamples[] = {
    {{C::AceOfSpades, C::AceOfHearts, C::AceOfClubs}, 330},
    {{C::SevenOfSpades, C::AceOfHearts, C::AceOfDiamonds}, 330},
    {{C::SevenOfSpades, C::KingOfHearts, C::KingOfClubs}, 328},
    {{C::TwoOfSpades, C::TwoOfHearts, C::TwoOfClubs}, 317},
    {{C::SevenOfSpades, C::SevenOfHearts, C::SevenOfClubs}, 322},
    {{C::FiveOfSpades, C::FiveOfHearts, C::FiveOfClubs}, 320},
    {{C::SevenOfSpades, C::AceOfHearts, C::KingOfHearts}, 320},
    {{C::SevenOfSpades, C::AceOfHearts, C::KingOfClubs}, 220},
    {{C::SevenOfSpades, C::NineOfHearts, C::EightOfClubs}, 200},
    {{C::SevenOfSpades, C::TenOfHearts, C::JackOfHearts}, 310},
    {{C::AceOfHearts, C::KingOfHearts, C::QueenOfHearts}, 310},
    {{C::AceOfHearts, C::AceOfDiamonds, C::KingOfClubs}, 220},
    {{C::AceOfHearts, C::AceOfDiamonds, C::KingOfHearts}, 220},
    {{C::AceOfSpades, C::TwoOfHearts, C::ThreeOfHearts}, 50},
    {{C::TenOfSpades, C::JackOfHearts, C::QueenOfClubs}, 100},
    {{C::SixOfHearts, C::SevenOfClubs, C::EightOfDiamonds}, 80},
    {{C::TwoOfSpades, C::ThreeOfHearts, C::FourOfClubs}, 40},
};

// More hands, one per rule the examples leave implicit.
const HandCase MoreHands[] = {
    {{C::KingOfHearts, C::QueenOfHearts, C::JackOfHearts}, 300},     // three suited: the sum
    {{C::TwoOfClubs, C::ThreeOfClubs, C::FourOfClubs}, 90},          // three suited, low
    {{C::AceOfSpades, C::AceOfHearts, C::AceOfClubs}, 330},          // three aces
    {{C::KingOfSpades, C::KingOfHearts, C::KingOfClubs}, 328},       // three kings
    {{C::SevenOfSpades, C::TwoOfHearts, C::TwoOfClubs}, 317},        // joker makes a pair three
    {{C::SevenOfSpades, C::TwoOfHearts, C::ThreeOfClubs}, 140},      // joker adds 11 to the better card
    {{C::SevenOfSpades, C::TwoOfHearts, C::ThreeOfHearts}, 160},     // joker adds 11 to the suited pair
    {{C::SevenOfSpades, C::AceOfHearts, C::TwoOfClubs}, 220},        // joker and one ace: two aces
    {{C::SevenOfSpades, C::AceOfHearts, C::TenOfHearts}, 320},       // joker, ace and ten suited
    {{C::AceOfHearts, C::AceOfDiamonds, C::TwoOfClubs}, 220},        // two aces
    {{C::AceOfHearts, C::AceOfDiamonds, C::AceOfClubs}, 330},
    {{C::AceOfHearts, C::KingOfHearts, C::TwoOfClubs}, 210},         // suited pair
    {{C::TwoOfHearts, C::ThreeOfHearts, C::KingOfClubs}, 50},        // the suited pair, not the king
    {{C::TwoOfHearts, C::ThreeOfClubs, C::KingOfDiamonds}, 100},     // all suits differ: the largest
    {{C::TwoOfHearts, C::TwoOfClubs, C::ThreeOfDiamonds}, 30},       // the lowest hand of the full deck
    {{C::SixOfHearts, C::SixOfClubs, C::SevenOfDiamonds}, 70},       // the lowest of the 36-card deck
    {{C::TenOfHearts, C::TenOfClubs, C::JackOfDiamonds}, 100},       // the lowest of the 21-card deck
};

// Each of the six orders of the three cards.
std::vector<std::array<C, 3>> Permutations(std::array<C, 3> cards) {
  std::array<int, 3> order = {0, 1, 2};
  std::vector<std::array<C, 3>> result;
  do {
    result.push_back({cards[static_cast<std::size_t>(order[0])], cards[static_cast<std::size_t>(order[1])],
                      cards[static_cast<std::size_t>(order[2])]});
  } while (std::next_permutation(order.begin(), order.end()));
  return result;
}

int Evaluate(const std::array<C, 3>& cards) {
  return PokerHandValueEvaluator::EvaluateHandValue(cards[0], cards[1], cards[2]);
}

void ExpectInEveryOrder(const HandCase& c) {
  const auto permutations = Permutations(c.cards);
  ASSERT_EQ(permutations.size(), 6u);
  for (const auto& p : permutations) {
    EXPECT_EQ(Evaluate(p), c.value) << ToString(p[0]) << ", " << ToString(p[1]) << ", " << ToString(p[2]);
  }
}

std::vector<C> DeckMembers(DeckSizeEnum size) {
  const CardsDeck deck(size);
  std::vector<C> cards;
  for (int n = 1; n <= 52; ++n) {
    if (deck.Contains(static_cast<C>(n))) cards.push_back(static_cast<C>(n));
  }
  return cards;
}

}  // namespace

TEST(PokerHandValueEvaluator, TheJokerIsTheSevenOfSpades) {
  EXPECT_EQ(PokerHandValueEvaluator::Joker, C::SevenOfSpades);
}

TEST(PokerHandValueEvaluator, ThePartsExamplesInEveryOrder) {
  ASSERT_EQ(std::size(PartExamples), 17u);
  for (const HandCase& c : PartExamples) ExpectInEveryOrder(c);
}

TEST(PokerHandValueEvaluator, MoreHandsInEveryOrder) {
  for (const HandCase& c : MoreHands) ExpectInEveryOrder(c);
}

TEST(PokerHandValueEvaluator, TheReferenceAgreesWithTheExamples) {
  for (const HandCase& c : PartExamples) EXPECT_EQ(ReferenceHandValue(c.cards[0], c.cards[1], c.cards[2]), c.value);
  for (const HandCase& c : MoreHands) EXPECT_EQ(ReferenceHandValue(c.cards[0], c.cards[1], c.cards[2]), c.value);
}

// Every ordered triple of cards, repeated cards included, against the step-by-step reference.
TEST(PokerHandValueEvaluator, EqualsTheReferenceOnEveryOrderedTriple) {
  int mismatches = 0;
  for (int i = 1; i <= 52; ++i) {
    for (int j = 1; j <= 52; ++j) {
      for (int k = 1; k <= 52; ++k) {
        const C a = static_cast<C>(i), b = static_cast<C>(j), c = static_cast<C>(k);
        const int expected = ReferenceHandValue(a, b, c);
        const int actual = PokerHandValueEvaluator::EvaluateHandValue(a, b, c);
        if (actual != expected && ++mismatches <= 10) {
          ADD_FAILURE() << ToString(a) << ", " << ToString(b) << ", " << ToString(c) << ": " << actual
                        << " instead of " << expected;
        }
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

// The property: over all 22,100 three-card hands of the full deck the value does not depend on
// the order of the cards and lies in [30, 330].
TEST(PokerHandValueEvaluator, EveryHandOfTheFullDeckIsOrderFreeAndInRange) {
  int hands = 0;
  int low = 1000, high = 0;
  for (int i = 1; i <= 52; ++i) {
    for (int j = i + 1; j <= 52; ++j) {
      for (int k = j + 1; k <= 52; ++k) {
        ++hands;
        const std::array<C, 3> cards = {static_cast<C>(i), static_cast<C>(j), static_cast<C>(k)};
        const int value = Evaluate(cards);
        ASSERT_GE(value, 30);
        ASSERT_LE(value, 330);
        for (const auto& p : Permutations(cards)) ASSERT_EQ(Evaluate(p), value);
        low = std::min(low, value);
        high = std::max(high, value);
      }
    }
  }
  EXPECT_EQ(hands, 22100);
  EXPECT_EQ(low, 30);
  EXPECT_EQ(high, 330);
}

TEST(PokerHandValueEvaluator, TheSmallerDecksKeepTheirRanges) {
  struct DeckRange {
    DeckSizeEnum size;
    int low;
    int high;
  };
  for (const DeckRange& d : {DeckRange{DeckSizeEnum::Medium36, 70, 330}, DeckRange{DeckSizeEnum::Small21, 100, 330}}) {
    SCOPED_TRACE(ToString(d.size));
    const std::vector<C> cards = DeckMembers(d.size);
    int low = 1000, high = 0;
    for (std::size_t i = 0; i < cards.size(); ++i) {
      for (std::size_t j = i + 1; j < cards.size(); ++j) {
        for (std::size_t k = j + 1; k < cards.size(); ++k) {
          const int value = PokerHandValueEvaluator::EvaluateHandValue(cards[i], cards[j], cards[k]);
          low = std::min(low, value);
          high = std::max(high, value);
        }
      }
    }
    EXPECT_EQ(low, d.low);
    EXPECT_EQ(high, d.high);
  }
}

// A hand holding None, or a value that is no card, is worth 0.
TEST(PokerHandValueEvaluator, AHandHoldingNoneIsWorthZero) {
  const std::array<C, 3> hands[] = {
      {C::None, C::AceOfHearts, C::AceOfDiamonds},
      {C::None, C::SevenOfSpades, C::AceOfDiamonds},
      {C::None, C::None, C::KingOfClubs},
      {C::None, C::None, C::None},
      {static_cast<C>(53), C::AceOfHearts, C::AceOfDiamonds},
      {static_cast<C>(255), C::SevenOfSpades, C::KingOfHearts},
  };
  for (const auto& hand : hands) {
    for (const auto& p : Permutations(hand)) EXPECT_EQ(Evaluate(p), 0);
  }
}

TEST(PokerHandValueEvaluator, EvaluationsDoNotShareState) {
  // Interleaved evaluations give the same answers as separate ones (no working list survives).
  for (const HandCase& c : PartExamples) {
    const int before = Evaluate(c.cards);
    EXPECT_EQ(Evaluate({C::None, C::None, C::None}), 0);
    EXPECT_EQ(Evaluate(c.cards), before);
    EXPECT_EQ(before, c.value);
  }
}
