/*
 * Fixes the numbers, names and display names of the game's enumerations, along with the helpers
 * that classify actions and combine move flags. The storage width is checked at compile time; each
 * enumeration then has its member table compared with a written-out listing through one shared
 * template. The remaining tests cover numbers that name no member, the ranges behind the action
 * helpers, and the bit arithmetic of the moves.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "Core/DisconnectReason.h"
#include "Core/GameServerStatus.h"
#include "Core/MatchActionEnum.h"
#include "Core/PokerMoves.h"
#include "Core/TableGameMode.h"
#include "Core/TableJoinResult.h"
#include "Core/TableStatus.h"

// A changed storage type stops the build here. The moves take 16 bits and the others 8, which also
// keeps the casts of 255 and 0xFFFF further down within range of their types.
static_assert(std::is_same_v<std::underlying_type_t<TableGameMode>, std::uint8_t>);
static_assert(std::is_same_v<std::underlying_type_t<TableStatus>, std::uint8_t>);
static_assert(std::is_same_v<std::underlying_type_t<GameServerStatus>, std::uint8_t>);
static_assert(std::is_same_v<std::underlying_type_t<TableJoinResult>, std::uint8_t>);
static_assert(std::is_same_v<std::underlying_type_t<PokerMoves>, std::uint16_t>);
static_assert(std::is_same_v<std::underlying_type_t<DisconnectReason>, std::uint8_t>);
static_assert(std::is_same_v<std::underlying_type_t<MatchActionEnum>, std::uint8_t>);

namespace {

// The members of an enumeration as the game defines them: value and name, in order.
template <typename E>
using Listing = std::vector<std::pair<int, std::string>>;

// Walks both lists in step, so the order of the members counts as well as their values. E and N
// are deduced from the array alone, because Listing<E> expands to a type that does not mention E;
// that is what lets the callers pass a plain braced list.
template <typename E, std::size_t N>
void ExpectMembers(const std::array<EnumMember<E>, N>& members, const Listing<E>& expected) {
  // Must be fatal: the loop runs to N and indexes the expected list with the same counter, so a
  // shorter list would be read past its end. It leaves only this helper, and the calling test goes
  // on.
  ASSERT_EQ(members.size(), expected.size());
  for (std::size_t i = 0; i < N; ++i) {
    const auto [value, name] = expected[i];
    // Adds the member's name to a failure message, which would otherwise give only this shared
    // line.
    SCOPED_TRACE(name);
    EXPECT_EQ(static_cast<int>(members[i].value), value);
    EXPECT_EQ(members[i].name, name);
    // Rebuilt from the expected number, so the name lookups are tested by value and do not depend
    // on what the member table holds.
    const E e = static_cast<E>(value);
    EXPECT_EQ(GetName(e), name);
    EXPECT_EQ(ToString(e), name);
  }
}

}  // namespace

TEST(Vocabulary, TableGameMode) {
  ExpectMembers(TableGameModeMembers, {{0, "None"}, {1, "Poker36"}, {2, "Poker21"}});
  EXPECT_EQ(static_cast<int>(TableGameMode::Poker36), 1);
  EXPECT_EQ(GetDisplayName(TableGameMode::Poker36), "Сека 36");
  EXPECT_EQ(GetDisplayName(TableGameMode::Poker21), "Сека 21");
  // None has no separate display text and falls back to its plain name, unlike the two game modes
  // above.
  EXPECT_EQ(GetDisplayName(TableGameMode::None), "None");
  EXPECT_EQ(ToString(TableGameMode::Poker36), "Poker36");  // the name, not the display name
}

TEST(Vocabulary, TableStatus) {
  ExpectMembers(TableStatusMembers,
                {{0, "Initiating"}, {1, "Failed"}, {2, "Active"}, {3, "Terminating"}, {4, "Terminated"}});
  EXPECT_EQ(GetDisplayName(TableStatus::Active), "Active");
}

TEST(Vocabulary, GameServerStatus) {
  ExpectMembers(GameServerStatusMembers, {{0, "Initiating"}, {1, "Failed"}, {2, "Active"}, {3, "Terminated"}});
  EXPECT_EQ(GetDisplayName(GameServerStatus::Terminated), "Terminated");
}

TEST(Vocabulary, TableJoinResult) {
  ExpectMembers(TableJoinResultMembers, {{0, "Unknown"},
                                         {1, "Success"},
                                         {2, "TableFull"},
                                         {3, "TableNotFound"},
                                         {4, "TableIsTerminating"},
                                         {5, "ServerIsTerminating"}});
  EXPECT_EQ(GetDisplayName(TableJoinResult::TableFull), "TableFull");
}

// Past None the values double instead of counting up, so each move owns one bit and several fit in
// one number. A new move would need the next free bit, 64, and not 33.
TEST(Vocabulary, PokerMoves) {
  ExpectMembers(PokerMovesMembers, {{0, "None"},
                                    {1, "Fall"},
                                    {2, "Match"},
                                    {4, "Raise"},
                                    {8, "AllIn"},
                                    {16, "ViewCards"},
                                    {32, "DarkCheck"}});
  EXPECT_EQ(GetDisplayName(PokerMoves::DarkCheck), "DarkCheck");
}

TEST(Vocabulary, DisconnectReason) {
  ExpectMembers(DisconnectReasonMembers, {{0, "Silent"},
                                          {1, "Unknown"},
                                          {2, "ManualDisconnect"},
                                          {3, "PendingConnectionDoesNotExist"},
                                          {4, "DublicateUser"},
                                          {5, "TableNotFound"},
                                          {6, "TableIsFull"},
                                          {7, "TableRequirementsNotSatisfied"},
                                          {8, "TableTerminated"},
                                          {9, "Inactivity"},
                                          {10, "InternalError"},
                                          {11, "InvalidCredentials"},
                                          {12, "Banned"},
                                          {13, "ClientReject"}});
  EXPECT_EQ(GetDisplayName(DisconnectReason::DublicateUser), "DublicateUser");
}

TEST(Vocabulary, MatchActionEnum) {
  // The numbers jump from 4 to 51, so a position in the table is not the value: PokerAnteBank sits
  // at index 5 but is 51. Code that indexed the table by value would go wrong from there on.
  ExpectMembers(MatchActionEnumMembers, {{0, "None"},
                                         {1, "BalanceValue"},
                                         {2, "CardValue"},
                                         {3, "HandValue"},
                                         {4, "FinalBalanceValue"},
                                         {51, "PokerAnteBank"},
                                         {52, "PokerAnteBankAllIn"},
                                         {53, "PokerCardsAreGiven"},
                                         {54, "PokerViewedCards"},
                                         {55, "PokerFall"},
                                         {56, "PokerDarkRaise"},
                                         {57, "PokerRaise"},
                                         {58, "PokerMatch"},
                                         {59, "PokerAllIn"},
                                         {60, "PokerWin"},
                                         {61, "PokerDarkMatch"},
                                         {62, "PokerDarkCheck"}});
  EXPECT_EQ(GetDisplayName(MatchActionEnum::PokerWin), "PokerWin");
}

// Left to us: a value that names no member has no name and shows its number.
TEST(Vocabulary, AValueThatNamesNoMemberShowsItsNumber) {
  // GetName reports an unknown value with an empty string, while ToString and GetDisplayName turn
  // the same value into its decimal digits.
  EXPECT_EQ(GetName(static_cast<TableGameMode>(3)), "");
  EXPECT_EQ(ToString(static_cast<TableGameMode>(3)), "3");
  EXPECT_EQ(GetDisplayName(static_cast<TableGameMode>(3)), "3");
  EXPECT_EQ(GetDisplayName(static_cast<TableGameMode>(255)), "255");
  // For this and the next three lines the number is one past the last member, for example 5 after
  // Terminated at 4.
  EXPECT_EQ(GetDisplayName(static_cast<TableStatus>(5)), "5");
  EXPECT_EQ(GetDisplayName(static_cast<GameServerStatus>(4)), "4");
  EXPECT_EQ(GetDisplayName(static_cast<TableJoinResult>(6)), "6");
  EXPECT_EQ(GetDisplayName(static_cast<DisconnectReason>(14)), "14");
  // 5 and 50 are the two ends of the unnamed gap between FinalBalanceValue and PokerAnteBank; 63
  // is the first number after the last member.
  EXPECT_EQ(GetDisplayName(static_cast<MatchActionEnum>(5)), "5");
  EXPECT_EQ(GetDisplayName(static_cast<MatchActionEnum>(50)), "50");
  EXPECT_EQ(GetDisplayName(static_cast<MatchActionEnum>(63)), "63");
  // A combination of several flags names no member.
  EXPECT_EQ(GetName(PokerMoves::Fall | PokerMoves::ViewCards), "");
  // Fall is 1 and ViewCards is 16, so the combination prints as 17 and not as a list of names.
  EXPECT_EQ(ToString(PokerMoves::Fall | PokerMoves::ViewCards), "17");
  // All 16 bits set must print as 65535; a signed 16-bit reading would give -1.
  EXPECT_EQ(GetDisplayName(static_cast<PokerMoves>(0xFFFF)), "65535");
}

TEST(Vocabulary, IsSpecialAndIsPlayerAction) {
  EXPECT_FALSE(IsSpecial(MatchActionEnum::None));
  EXPECT_FALSE(IsSpecial(MatchActionEnum::PokerWin));
  EXPECT_TRUE(IsSpecial(MatchActionEnum::FinalBalanceValue));
  EXPECT_TRUE(IsPlayerAction(MatchActionEnum::PokerDarkCheck));
  EXPECT_FALSE(IsPlayerAction(MatchActionEnum::HandValue));
  EXPECT_FALSE(IsPlayerAction(MatchActionEnum::None));
  // Covers every number the 8-bit type can hold, named or not. 0 is neither kind, 1 to 50 are
  // special and 51 to 255 are player actions, so 50 and 51 mark the switch and the unnamed 63
  // still counts as an action.
  for (int code = 0; code <= 255; ++code) {
    const auto action = static_cast<MatchActionEnum>(code);
    EXPECT_EQ(IsSpecial(action), code >= 1 && code <= 50) << code;
    EXPECT_EQ(IsPlayerAction(action), code > 50) << code;
  }
  // The same rule seen from the named members: with the gap left out, the special ones are just 1
  // to 4.
  for (const auto& member : MatchActionEnumMembers) {
    const int code = static_cast<int>(member.value);
    EXPECT_EQ(IsSpecial(member.value), code >= 1 && code <= 4) << member.name;
    EXPECT_EQ(IsPlayerAction(member.value), code >= 51) << member.name;
  }
}

TEST(Vocabulary, CanAndTheFlagOperators) {
  const PokerMoves fallAndView = PokerMoves::Fall | PokerMoves::ViewCards;
  EXPECT_EQ(static_cast<int>(fallAndView), 17);
  // Can tests for a common bit: 17 and Raise (4) share none, so the answer is no. Below, Raise
  // with Fall is 5, which shares bit 1 with 17, and that is enough although Raise itself is
  // absent.
  EXPECT_FALSE(Can(fallAndView, PokerMoves::Raise));
  EXPECT_TRUE(Can(fallAndView, PokerMoves::ViewCards));
  EXPECT_TRUE(Can(fallAndView, PokerMoves::Fall));
  EXPECT_TRUE(Can(fallAndView, PokerMoves::Raise | PokerMoves::Fall));  // any shared flag
  // None has no bits, so it shares nothing with any move in either argument position. The table
  // includes None itself, so None against None is false too.
  for (const auto& member : PokerMovesMembers) {
    EXPECT_FALSE(Can(PokerMoves::None, member.value)) << member.name;
    EXPECT_FALSE(Can(member.value, PokerMoves::None)) << member.name;
  }
  EXPECT_FALSE(Can(PokerMoves::None, static_cast<PokerMoves>(0xFFFF)));

  // Traces one value through the assigning operators: 2 with 32 gives 34, clearing 2 leaves 32,
  // and toggling 8 gives 40. Each check relies on the step before it, so the order matters.
  PokerMoves moves = PokerMoves::None;
  moves |= PokerMoves::Match;
  moves |= PokerMoves::DarkCheck;
  EXPECT_EQ(static_cast<int>(moves), 34);
  moves &= ~PokerMoves::Match;
  EXPECT_EQ(moves, PokerMoves::DarkCheck);
  moves ^= PokerMoves::AllIn;
  EXPECT_EQ(moves, PokerMoves::DarkCheck | PokerMoves::AllIn);
  EXPECT_EQ(moves & PokerMoves::AllIn, PokerMoves::AllIn);
  EXPECT_EQ(moves ^ moves, PokerMoves::None);
  // The complement is not cut down to the six named moves; the ten unnamed bits are set as well.
  EXPECT_EQ(static_cast<std::uint16_t>(~PokerMoves::None), 0xFFFF);
  // Also requires the OR operator and Can to stay usable in constant expressions.
  static_assert(Can(PokerMoves::Fall | PokerMoves::Match, PokerMoves::Match));
}
