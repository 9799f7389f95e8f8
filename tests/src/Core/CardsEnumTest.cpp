/*
 * Pins the numbers and texts of the card and deck-size enums. One test derives each card's number
 * and name from a suit and a rank, then compares them with the member table and the name
 * functions. Another states sample numbers literally, so a mistake in that formula cannot hide.
 * Values outside the enums are checked too, because the name functions must answer for them as
 * well.
 */
#include "Core/CardsEnum.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#include "Core/DeckSizeEnum.h"

namespace {

// Index 0 is the ace, so the order of this array and of the suits below fixes the expected
// numbering: the seven of spades is 0 * 13 + 6 + 1 = 7.
const char* const RankNames[13] = {"Ace",  "Two",  "Three", "Four", "Five",  "Six", "Seven",
                                   "Eight", "Nine", "Ten",   "Jack", "Queen", "King"};
const char* const SuitNames[4] = {"Spades", "Hearts", "Clubs", "Diamonds"};

}  // namespace

static_assert(std::is_same_v<std::underlying_type_t<CardsEnum>, std::uint8_t>);
static_assert(sizeof(CardsEnum) == 1);
static_assert(std::is_same_v<std::underlying_type_t<DeckSizeEnum>, std::uint8_t>);

TEST(CardsEnum, EveryCardIsSuitTimesThirteenPlusRankPlusOneAndNamedRankOfSuit) {
  // Fatal on failure, because the loops index up to 3 * 13 + 12 + 1 = 52 and would run past the
  // end of a shorter table.
  ASSERT_EQ(CardsEnumMembers.size(), 53u);
  EXPECT_EQ(static_cast<int>(CardsEnum::None), 0);
  EXPECT_EQ(GetName(CardsEnum::None), "None");
  for (int suit = 0; suit < 4; ++suit) {
    for (int rank = 0; rank < 13; ++rank) {
      const int number = suit * 13 + rank + 1;
      const auto& member = CardsEnumMembers[static_cast<std::size_t>(number)];
      EXPECT_EQ(static_cast<int>(member.value), number);
      const std::string expected = std::string(RankNames[rank]) + "Of" + SuitNames[suit];
      EXPECT_EQ(member.name, expected);
      EXPECT_EQ(GetName(static_cast<CardsEnum>(number)), expected);
      EXPECT_EQ(ToString(static_cast<CardsEnum>(number)), expected);
      EXPECT_EQ(GetDisplayName(static_cast<CardsEnum>(number)), expected);
    }
  }
}

TEST(CardsEnum, NamedMembersHaveTheirNumbers) {
  EXPECT_EQ(static_cast<int>(CardsEnum::AceOfSpades), 1);
  EXPECT_EQ(static_cast<int>(CardsEnum::TwoOfSpades), 2);
  EXPECT_EQ(static_cast<int>(CardsEnum::SevenOfSpades), 7);
  EXPECT_EQ(static_cast<int>(CardsEnum::KingOfSpades), 13);
  EXPECT_EQ(static_cast<int>(CardsEnum::AceOfHearts), 14);
  EXPECT_EQ(static_cast<int>(CardsEnum::KingOfHearts), 26);
  EXPECT_EQ(static_cast<int>(CardsEnum::AceOfClubs), 27);
  EXPECT_EQ(static_cast<int>(CardsEnum::KingOfClubs), 39);
  EXPECT_EQ(static_cast<int>(CardsEnum::AceOfDiamonds), 40);
  EXPECT_EQ(static_cast<int>(CardsEnum::KingOfDiamonds), 52);
}

// The underlying type is fixed at eight bits, so casting 53 or 255 is well defined although no
// member has that number.
TEST(CardsEnum, AValueThatIsNoCardHasNoNameAndShowsItsNumber) {
  EXPECT_EQ(GetName(static_cast<CardsEnum>(53)), "");
  EXPECT_EQ(ToString(static_cast<CardsEnum>(53)), "53");
  EXPECT_EQ(GetDisplayName(static_cast<CardsEnum>(255)), "255");
}

TEST(DeckSizeEnum, MembersValuesAndNames) {
  // Zero is a real deck size here, not a None member, so a zero-initialised DeckSizeEnum means
  // Full52.
  EXPECT_EQ(static_cast<int>(DeckSizeEnum::Full52), 0);
  EXPECT_EQ(static_cast<int>(DeckSizeEnum::Medium36), 1);
  EXPECT_EQ(static_cast<int>(DeckSizeEnum::Small21), 2);
  EXPECT_EQ(GetName(DeckSizeEnum::Full52), "Full52");
  EXPECT_EQ(ToString(DeckSizeEnum::Medium36), "Medium36");
  EXPECT_EQ(GetDisplayName(DeckSizeEnum::Small21), "Small21");
  EXPECT_EQ(GetDisplayName(static_cast<DeckSizeEnum>(3)), "3");
}
