#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "Core/EnumMember.h"

// The stored status of a table. One byte.
enum class TableStatus : std::uint8_t {
  Initiating = 0,
  Failed = 1,
  Active = 2,
  Terminating = 3,
  Terminated = 4,
};

// Every member with its name.
inline constexpr std::array<EnumMember<TableStatus>, 5> TableStatusMembers{{
    {TableStatus::Initiating, "Initiating"},
    {TableStatus::Failed, "Failed"},
    {TableStatus::Active, "Active"},
    {TableStatus::Terminating, "Terminating"},
    {TableStatus::Terminated, "Terminated"},
}};

// The member's name, or an empty view for a value that names no member.
std::string_view GetName(TableStatus value) noexcept;
// The member's name, or the value's number in decimal when it names no member.
std::string ToString(TableStatus value);
// No member carries a display name: the same text as ToString.
std::string GetDisplayName(TableStatus value);
