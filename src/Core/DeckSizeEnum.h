#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "Core/EnumMember.h"

// A deck that a table deals from. One byte.
// A Poker36 table deals from Medium36, a Poker21 table from Small21, any other mode from Full52.
enum class DeckSizeEnum : std::uint8_t {
  Full52 = 0,
  Medium36 = 1,
  Small21 = 2,
};

// Every member with its name.
inline constexpr std::array<EnumMember<DeckSizeEnum>, 3> DeckSizeEnumMembers{{
    {DeckSizeEnum::Full52, "Full52"},
    {DeckSizeEnum::Medium36, "Medium36"},
    {DeckSizeEnum::Small21, "Small21"},
}};

// The member's name, or an empty view for a value that names no member.
std::string_view GetName(DeckSizeEnum value) noexcept;
// The member's name, or the value's number in decimal when it names no member.
std::string ToString(DeckSizeEnum value);
// No member carries a display name: the same text as ToString.
std::string GetDisplayName(DeckSizeEnum value);
