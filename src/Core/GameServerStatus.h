#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "Core/EnumMember.h"

// The stored status of a game server. One byte.
enum class GameServerStatus : std::uint8_t {
  Initiating = 0,
  Failed = 1,
  Active = 2,
  Terminated = 3,
};

// Every member with its name.
inline constexpr std::array<EnumMember<GameServerStatus>, 4> GameServerStatusMembers{{
    {GameServerStatus::Initiating, "Initiating"},
    {GameServerStatus::Failed, "Failed"},
    {GameServerStatus::Active, "Active"},
    {GameServerStatus::Terminated, "Terminated"},
}};

// The member's name, or an empty view for a value that names no member.
std::string_view GetName(GameServerStatus value) noexcept;
// The member's name, or the value's number in decimal when it names no member.
std::string ToString(GameServerStatus value);
// No member carries a display name: the same text as ToString.
std::string GetDisplayName(GameServerStatus value);
