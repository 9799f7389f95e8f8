#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "Core/EnumMember.h"

// The action shown over a seat after a move: one byte on the wire (the argument of
// ActionTakenRpc). A fall and a view of the cards have none. PokerTableController names it as
// its nested PokerAction.
enum class PokerAction : std::uint8_t {
  Raise = 0,
  Match = 1,
  DarkCheck = 2,
  AllIn = 3,
};

inline constexpr std::array<EnumMember<PokerAction>, 4> PokerActionMembers{{
    {PokerAction::Raise, "Raise"},
    {PokerAction::Match, "Match"},
    {PokerAction::DarkCheck, "DarkCheck"},
    {PokerAction::AllIn, "AllIn"},
}};

// The member's name, or an empty view for a value that names no member.
constexpr std::string_view GetName(PokerAction value) noexcept { return EnumName(PokerActionMembers, value); }
// The member's name, or the value's number in decimal when it names no member.
inline std::string ToString(PokerAction value) { return EnumToString(PokerActionMembers, value); }
