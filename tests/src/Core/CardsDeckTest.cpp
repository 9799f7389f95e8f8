/*
 * Checks a deck kept as a 52-bit set, in which bit n - 1 stands for card number n, and the draws
 * that take cards out of it. A draw asks the shared random source for a number k below the count
 * of cards left and removes the k-th set bit, counted from zero at the low end. Most draw tests
 * install a scripted source first, which makes k known and records the bounds asked for; two use a
 * seeded source instead. Expected members come from rank rules, so a wrong mask cannot confirm
 * itself.
 */
#include "Core/CardsDeck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/Log.h"
#include "engine/Random.h"

namespace {

// A random source that answers from a script and records the bounds it was asked for.
class ScriptedRandomSource final : public engine::RandomSource {
 public:
  using Script = std::function<std::uint32_t(std::uint32_t bound)>;
  explicit ScriptedRandomSource(Script script) : script(std::move(script)) {}
  std::uint32_t Below(std::uint32_t bound) override {
    // The bound is recorded before the script answers, and the answer is passed on unchecked, so a
    // script can also play a source that breaks its range.
    bounds.push_back(bound);
    return script(bound);
  }
  std::vector<std::uint32_t> bounds;

 private:
  Script script;
};

// Installs a scripted source for the scope and gives access to it.
struct ScriptedScope {
  explicit ScriptedScope(ScriptedRandomSource::Script script) {
    auto owned = std::make_unique<ScriptedRandomSource>(std::move(script));
    // The raw pointer has to be taken before the next line moves the ownership away; afterwards
    // owned is null.
    source = owned.get();
    scope = std::make_unique<engine::ScopedRandomSource>(std::move(owned));
  }
  // Not owned: the source belongs to scope and may be used only while this object lives.
  ScriptedRandomSource* source;
  std::unique_ptr<engine::ScopedRandomSource> scope;
};

// Gives k whatever the bound is, so k may lie outside the range asked for.
ScriptedRandomSource::Script Always(std::uint32_t k) {
  return [k](std::uint32_t) { return k; };
}

// Cards are numbered from 1 with thirteen to a suit, ace first: 1 gives rank 0, 13 gives 12
// (king), and 14 gives 0 again, the ace of the next suit. Numbers below 1 are not expected.
constexpr int Rank(int number) { return (number - 1) % 13; }

// The members of each deck by their rank rules, independent of the masks.
bool InSmall21(int number) {
  // Ace and ten to king make five cards in each of four suits, 20 in all; the seven of spades, of
  // rank 6, is the twenty-first and needs its own condition.
  const int rank = Rank(number);
  return rank == 0 || rank >= 9 || number == static_cast<int>(CardsEnum::SevenOfSpades);
}
bool InMedium36(int number) {
  const int rank = Rank(number);
  // Rank 5 is the six, so each suit gives nine cards, 36 in all. The seven of spades is among them
  // without a special case.
  return rank == 0 || rank >= 5;
}

// The ascending order matters: the draw tests use the index in this list as the k of the k-th set
// bit.
std::vector<CardsEnum> Members(bool (*in)(int)) {
  std::vector<CardsEnum> cards;
  for (int number = 1; number <= 52; ++number) {
    if (in(number)) cards.push_back(static_cast<CardsEnum>(number));
  }
  return cards;
}

// Goes through Contains alone, so comparing it with the expected list tests Contains apart from
// the raw mask.
std::vector<CardsEnum> MembersOf(const CardsDeck& deck) {
  std::vector<CardsEnum> cards;
  for (int number = 1; number <= 52; ++number) {
    if (deck.Contains(static_cast<CardsEnum>(number))) cards.push_back(static_cast<CardsEnum>(number));
  }
  return cards;
}

struct DeckCase {
  DeckSizeEnum size;
  int count;
  std::uint64_t mask;
  bool (*in)(int);
};

bool InFull52(int) { return true; }

// The low 13 bits of each mask are the spades. For Small21 they are 0x1E41: bit 0 for the ace, bit
// 6 for the seven and bits 9 to 12 for ten to king.
const DeckCase DeckCases[] = {
    {DeckSizeEnum::Small21, 21, 0xF00F807C03E41ull, InSmall21},
    {DeckSizeEnum::Medium36, 36, 0xFF0FF87FC3FE1ull, InMedium36},
    {DeckSizeEnum::Full52, 52, 0xFFFFFFFFFFFFFull, InFull52},
};

}  // namespace

TEST(CardsDeck, LengthIs52) { EXPECT_EQ(CardsDeck::length, 52); }

TEST(CardsDeck, NewDecksHaveTheExactMasksCountsAndMembers) {
  for (const DeckCase& c : DeckCases) {
    SCOPED_TRACE(ToString(c.size));
    const CardsDeck deck(c.size);
    EXPECT_EQ(deck.CardsCount(), c.count);
    EXPECT_EQ(deck.Cards(), c.mask);
    // The count and the mask are read through separate methods and must agree.
    EXPECT_EQ(std::popcount(deck.Cards()), deck.CardsCount());
    EXPECT_EQ(deck.Cards() >> 52, 0u);
    EXPECT_EQ(MembersOf(deck), Members(c.in));
    EXPECT_TRUE(deck.Contains(CardsEnum::SevenOfSpades));  // the joker is in every deck
    EXPECT_FALSE(deck.Contains(CardsEnum::None));
    EXPECT_FALSE(deck.Contains(static_cast<CardsEnum>(53)));
  }
}

TEST(CardsDeck, Small21HoldsAceTenToKingOfEachSuitAndTheSevenOfSpades) {
  const CardsDeck deck(DeckSizeEnum::Small21);
  const std::vector<CardsEnum> expected = {
      CardsEnum::AceOfSpades,    CardsEnum::SevenOfSpades,  CardsEnum::TenOfSpades,    CardsEnum::JackOfSpades,
      CardsEnum::QueenOfSpades,  CardsEnum::KingOfSpades,   CardsEnum::AceOfHearts,    CardsEnum::TenOfHearts,
      CardsEnum::JackOfHearts,   CardsEnum::QueenOfHearts,  CardsEnum::KingOfHearts,   CardsEnum::AceOfClubs,
      CardsEnum::TenOfClubs,     CardsEnum::JackOfClubs,    CardsEnum::QueenOfClubs,   CardsEnum::KingOfClubs,
      CardsEnum::AceOfDiamonds,  CardsEnum::TenOfDiamonds,  CardsEnum::JackOfDiamonds, CardsEnum::QueenOfDiamonds,
      CardsEnum::KingOfDiamonds,
  };
  EXPECT_EQ(MembersOf(deck), expected);
}

TEST(CardsDeck, Medium36HoldsTheJokerAndNoTwoToFive) {
  const CardsDeck deck(DeckSizeEnum::Medium36);
  EXPECT_TRUE(deck.Contains(CardsEnum::SevenOfSpades));
  for (int suit = 0; suit < 4; ++suit) {
    EXPECT_TRUE(deck.Contains(static_cast<CardsEnum>(suit * 13 + 1)));  // Ace
    // Ranks 1 to 4 are two to five; the five of hearts, for example, is 1 * 13 + 4 + 1 = 18.
    for (int rank = 1; rank <= 4; ++rank) EXPECT_FALSE(deck.Contains(static_cast<CardsEnum>(suit * 13 + rank + 1)));
    for (int rank = 5; rank <= 12; ++rank) EXPECT_TRUE(deck.Contains(static_cast<CardsEnum>(suit * 13 + rank + 1)));
  }
}

TEST(CardsDeck, AValueThatIsNoDeckSizeGivesTheFullDeck) {
  for (int value : {3, 7, 255}) {
    const CardsDeck deck(static_cast<DeckSizeEnum>(value));
    EXPECT_EQ(deck.CardsCount(), 52);
    EXPECT_EQ(deck.Cards(), 0xFFFFFFFFFFFFFull);
  }
}

TEST(CardsDeck, FirstAndLastCardAreBitZeroAndBitFiftyOne) {
  {
    ScriptedScope random(Always(0));
    CardsDeck deck(DeckSizeEnum::Full52);
    EXPECT_EQ(deck.PullCard(), CardsEnum::AceOfSpades);
    EXPECT_EQ(deck.Cards(), 0xFFFFFFFFFFFFEull);
  }
  {
    // The highest k of a full deck is 51. Taking that bit turns the leading F of the mask into 7,
    // just as taking bit 0 turned the last F into E.
    ScriptedScope random(Always(51));
    CardsDeck deck(DeckSizeEnum::Full52);
    EXPECT_EQ(deck.PullCard(), CardsEnum::KingOfDiamonds);
    EXPECT_EQ(deck.Cards(), 0x7FFFFFFFFFFFFull);
  }
}

TEST(CardsDeck, DrawsExhaustEveryDeckThenGiveNone) {
  // The fixed seed makes every run draw the same sequence, so a failure can be repeated.
  engine::ScopedRandomSource random(std::make_unique<engine::SeededRandomSource>(20240601));
  for (const DeckCase& c : DeckCases) {
    SCOPED_TRACE(ToString(c.size));
    CardsDeck deck(c.size);
    std::set<CardsEnum> drawn;
    for (int i = 0; i < c.count; ++i) {
      const CardsEnum card = deck.PullCard();
      EXPECT_TRUE(drawn.insert(card).second) << "drawn twice: " << ToString(card);
      EXPECT_FALSE(deck.Contains(card));
      EXPECT_EQ(deck.CardsCount(), c.count - i - 1);
      EXPECT_EQ(std::popcount(deck.Cards()), deck.CardsCount());
    }
    const std::vector<CardsEnum> members = Members(c.in);
    // std::set iterates in ascending order, whatever the order of the draws, which is why it can
    // be compared directly with the sorted members.
    EXPECT_EQ(std::vector<CardsEnum>(drawn.begin(), drawn.end()), members);
    EXPECT_EQ(deck.Cards(), 0u);
    EXPECT_EQ(deck.PullCard(), CardsEnum::None);
    // A second pull shows that the empty deck stays empty and its count does not fall below zero.
    EXPECT_EQ(deck.PullCard(), CardsEnum::None);
    EXPECT_EQ(deck.CardsCount(), 0);
  }
}

TEST(CardsDeck, AnEmptyDeckDrawsNoRandomNumber) {
  ScriptedScope random(Always(0));
  CardsDeck deck(DeckSizeEnum::Small21);
  for (int i = 0; i < 21; ++i) deck.PullCard();
  // Forgets the 21 bounds of the real draws, so that any entry found afterwards comes from the
  // pull on the empty deck.
  random.source->bounds.clear();
  EXPECT_EQ(deck.PullCard(), CardsEnum::None);
  EXPECT_TRUE(random.source->bounds.empty());
}

TEST(CardsDeck, EachDrawAsksTheSharedSourceForTheRangeZeroToCardsCount) {
  ScriptedScope random(Always(0));
  CardsDeck deck(DeckSizeEnum::Medium36);
  for (int i = 0; i < 36; ++i) deck.PullCard();
  ASSERT_EQ(random.source->bounds.size(), 36u);
  // The bound shrinks with the deck: 36 for the first draw, 35 for the second, and 1 for the last.
  for (std::size_t i = 0; i < 36; ++i) EXPECT_EQ(random.source->bounds[i], 36 - i);
}

TEST(CardsDeck, TheDrawIsTheKthSetBitCountingUpwardFromZero) {
  for (const DeckCase& c : DeckCases) {
    SCOPED_TRACE(ToString(c.size));
    const std::vector<CardsEnum> members = Members(c.in);
    for (int k = 0; k < c.count; ++k) {
      ScriptedScope random(Always(static_cast<std::uint32_t>(k)));
      CardsDeck deck(c.size);
      EXPECT_EQ(deck.PullCard(), members[static_cast<std::size_t>(k)]) << "k = " << k;
      // Just the drawn bit may change. In Small21, k = 1 is the seven of spades, number 7, so bit
      // 6 is cleared.
      EXPECT_EQ(deck.Cards(), c.mask & ~(std::uint64_t{1} << (static_cast<int>(members[static_cast<std::size_t>(k)]) - 1)));
    }
  }
}

TEST(CardsDeck, AlwaysTheLowestOrAlwaysTheHighestDealsInCardOrder) {
  const std::vector<CardsEnum> members = Members(InMedium36);
  {
    ScriptedScope random(Always(0));
    CardsDeck deck(DeckSizeEnum::Medium36);
    for (CardsEnum expected : members) EXPECT_EQ(deck.PullCard(), expected);
  }
  {
    // The highest answer allowed follows the shrinking deck, so the cards come out from the top
    // down.
    ScriptedScope random([](std::uint32_t bound) { return bound - 1; });
    CardsDeck deck(DeckSizeEnum::Medium36);
    for (auto it = members.rbegin(); it != members.rend(); ++it) EXPECT_EQ(deck.PullCard(), *it);
  }
}

TEST(CardsDeck, AMiddleDrawSkipsTheCardsAlreadyTaken) {
  // Small21, in order: A♠ 7♠ 10♠ J♠ Q♠ K♠ A♥ ... Take k = 1 (7♠), then k = 1 again (now 10♠),
  // then k = 0 (A♠), then k = 17 (K♦, the last of the 18 left).
  std::vector<std::uint32_t> script = {1, 1, 0, 17};
  std::size_t next = 0;
  // The script and the counter are captured by reference and must outlive the source. There is one
  // answer for each of the four draws, so a further draw needs a further answer.
  ScriptedScope random([&](std::uint32_t) { return script[next++]; });
  CardsDeck deck(DeckSizeEnum::Small21);
  EXPECT_EQ(deck.PullCard(), CardsEnum::SevenOfSpades);
  EXPECT_EQ(deck.PullCard(), CardsEnum::TenOfSpades);
  EXPECT_EQ(deck.PullCard(), CardsEnum::AceOfSpades);
  EXPECT_EQ(deck.PullCard(), CardsEnum::KingOfDiamonds);
  EXPECT_EQ(deck.CardsCount(), 17);
}

TEST(CardsDeck, WithOneCardLeftThatCardIsDrawnWhateverTheSourceGives) {
  for (std::uint32_t answer : {0u, 1u, 5u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
    SCOPED_TRACE(answer);
    CardsDeck deck(DeckSizeEnum::Small21);
    {
      // These draws use a source of their own, so the one installed below records the last draw
      // alone.
      ScriptedScope random(Always(0));
      for (int i = 0; i < 20; ++i) deck.PullCard();  // leaves the King of Diamonds
    }
    ASSERT_EQ(deck.CardsCount(), 1);
    ScriptedScope random(Always(answer));
    EXPECT_EQ(deck.PullCard(), CardsEnum::KingOfDiamonds);
    ASSERT_EQ(random.source->bounds.size(), 1u);
    // Even a single card is drawn by asking the source, with a bound of 1; any answer modulo 1 is
    // 0, which is why the huge values do no harm.
    EXPECT_EQ(random.source->bounds[0], 1u);
    EXPECT_EQ(deck.CardsCount(), 0);
    EXPECT_EQ(deck.PullCard(), CardsEnum::None);
  }
}

TEST(CardsDeck, AnOutOfRangeAnswerStaysInsideTheDeck) {
  ScriptedScope random(Always(23));  // a broken source: 23 is not below 21
  CardsDeck deck(DeckSizeEnum::Small21);
  EXPECT_EQ(deck.PullCard(), CardsEnum::TenOfSpades);  // 23 mod 21 = 2
  EXPECT_EQ(deck.CardsCount(), 20);
}

TEST(CardsDeck, TheFirstDrawIsUniformOverTheDeck) {
  engine::ScopedRandomSource random(std::make_unique<engine::SeededRandomSource>(7));
  constexpr int Rounds = 36 * 2000;
  // Indexed by card number, so 52 needs a vector of 53 slots.
  std::vector<int> counts(53, 0);
  for (int i = 0; i < Rounds; ++i) {
    // A new deck in each round, as only the first draw has all 36 cards to choose from.
    CardsDeck deck(DeckSizeEnum::Medium36);
    ++counts[static_cast<std::size_t>(deck.PullCard())];
  }
  double chiSquare = 0;
  // Each card is expected 2000 times, and its squared deviation is divided by that: 2040 draws add
  // 40 * 40 / 2000 = 0.8. A draw that fell outside the deck would show as a shortfall here.
  for (CardsEnum card : Members(InMedium36)) {
    const double diff = counts[static_cast<std::size_t>(card)] - 2000.0;
    chiSquare += diff * diff / 2000.0;
  }
  EXPECT_LT(chiSquare, 80.0);  // 35 degrees of freedom: p < 1e-4 beyond about 70
}

TEST(CardsDeck, ListAllLogsTheCountABlankLineAndTheNames) {
  engine::LogCapture log;
  const CardsDeck deck(DeckSizeEnum::Small21);
  deck.ListAll();
  const std::string expected =
      "Count: 21\n\n"
      "AceOfSpades\nSevenOfSpades\nTenOfSpades\nJackOfSpades\nQueenOfSpades\nKingOfSpades\n"
      "AceOfHearts\nTenOfHearts\nJackOfHearts\nQueenOfHearts\nKingOfHearts\n"
      "AceOfClubs\nTenOfClubs\nJackOfClubs\nQueenOfClubs\nKingOfClubs\n"
      "AceOfDiamonds\nTenOfDiamonds\nJackOfDiamonds\nQueenOfDiamonds\nKingOfDiamonds\n";
  const auto entries = log.entries();
  // The whole list is one log entry, not one for each line.
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].level, engine::LogLevel::Info);
  EXPECT_EQ(entries[0].message, expected);
}

TEST(CardsDeck, ListAllListsOnlyTheCardsLeft) {
  ScriptedScope random(Always(0));
  CardsDeck deck(DeckSizeEnum::Small21);
  // Always taking the lowest card leaves the two highest of the 21.
  for (int i = 0; i < 19; ++i) deck.PullCard();
  engine::LogCapture log;
  deck.ListAll();
  ASSERT_EQ(log.entries().size(), 1u);
  EXPECT_EQ(log.entries()[0].message, "Count: 2\n\nQueenOfDiamonds\nKingOfDiamonds\n");
  deck.PullCard();
  deck.PullCard();
  // Removes the first listing, so that entry 0 is the listing of the empty deck.
  log.Clear();
  deck.ListAll();
  ASSERT_EQ(log.entries().size(), 1u);
  EXPECT_EQ(log.entries()[0].message, "Count: 0\n\n");
}
