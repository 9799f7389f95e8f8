#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "Core/EnumMember.h"

// The game mode of a table. One byte. Poker36 is played with the 36-card deck,
// Poker21 with the 21-card deck. Stored in the table and match records and answered in the handshake.
enum class TableGameMode : std::uint8_t {
  None = 0,
  Poker36 = 1,
  Poker21 = 2,
};

// Every member with its name and display name.
inline constexpr std::array<EnumMember<TableGameMode>, 3> TableGameModeMembers{{
    {TableGameMode::None, "None"},
    {TableGameMode::Poker36, "Poker36", "Сека 36"},
    {TableGameMode::Poker21, "Poker21", "Сека 21"},
}};

// The member's name, or an empty view for a value that names no member.
std::string_view GetName(TableGameMode value) noexcept;
// The member's name, or the value's number in decimal when it names no member.
std::string ToString(TableGameMode value);
// The member's display name where it has one, else its name; the number in decimal for
// a value that names no member.
std::string GetDisplayName(TableGameMode value);
