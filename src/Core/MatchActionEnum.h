#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "Core/EnumMember.h"

// The kind of a match-history entry. One byte. Codes 1 to 50 are system entries
// (values recorded for the match), codes above 50 the players' actions.
enum class MatchActionEnum : std::uint8_t {
  None = 0,
  BalanceValue = 1,
  CardValue = 2,
  HandValue = 3,
  FinalBalanceValue = 4,
  PokerAnteBank = 51,
  PokerAnteBankAllIn = 52,
  PokerCardsAreGiven = 53,
  PokerViewedCards = 54,
  PokerFall = 55,
  PokerDarkRaise = 56,
  PokerRaise = 57,
  PokerMatch = 58,
  PokerAllIn = 59,
  PokerWin = 60,
  PokerDarkMatch = 61,
  PokerDarkCheck = 62,
};

// Every member with its name.
inline constexpr std::array<EnumMember<MatchActionEnum>, 17> MatchActionEnumMembers{{
    {MatchActionEnum::None, "None"},
    {MatchActionEnum::BalanceValue, "BalanceValue"},
    {MatchActionEnum::CardValue, "CardValue"},
    {MatchActionEnum::HandValue, "HandValue"},
    {MatchActionEnum::FinalBalanceValue, "FinalBalanceValue"},
    {MatchActionEnum::PokerAnteBank, "PokerAnteBank"},
    {MatchActionEnum::PokerAnteBankAllIn, "PokerAnteBankAllIn"},
    {MatchActionEnum::PokerCardsAreGiven, "PokerCardsAreGiven"},
    {MatchActionEnum::PokerViewedCards, "PokerViewedCards"},
    {MatchActionEnum::PokerFall, "PokerFall"},
    {MatchActionEnum::PokerDarkRaise, "PokerDarkRaise"},
    {MatchActionEnum::PokerRaise, "PokerRaise"},
    {MatchActionEnum::PokerMatch, "PokerMatch"},
    {MatchActionEnum::PokerAllIn, "PokerAllIn"},
    {MatchActionEnum::PokerWin, "PokerWin"},
    {MatchActionEnum::PokerDarkMatch, "PokerDarkMatch"},
    {MatchActionEnum::PokerDarkCheck, "PokerDarkCheck"},
}};

// True for the system entries, codes 1 to 50 inclusive (None and every player action give false).
constexpr bool IsSpecial(MatchActionEnum action) noexcept {
  const auto code = static_cast<std::uint8_t>(action);
  return code >= 1 && code <= 50;
}

// True for the players' actions, codes above 50.
constexpr bool IsPlayerAction(MatchActionEnum action) noexcept { return static_cast<std::uint8_t>(action) > 50; }

// The member's name, or an empty view for a value that names no member.
std::string_view GetName(MatchActionEnum value) noexcept;
// The member's name, or the value's number in decimal when it names no member.
std::string ToString(MatchActionEnum value);
// No member carries a display name: the same text as ToString.
std::string GetDisplayName(MatchActionEnum value);
