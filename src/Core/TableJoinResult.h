#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "Core/EnumMember.h"

// The table server's answer to whether a user may join a table. One byte.
enum class TableJoinResult : std::uint8_t {
  Unknown = 0,
  Success = 1,
  TableFull = 2,
  TableNotFound = 3,
  TableIsTerminating = 4,
  ServerIsTerminating = 5,
};

// Every member with its name.
inline constexpr std::array<EnumMember<TableJoinResult>, 6> TableJoinResultMembers{{
    {TableJoinResult::Unknown, "Unknown"},
    {TableJoinResult::Success, "Success"},
    {TableJoinResult::TableFull, "TableFull"},
    {TableJoinResult::TableNotFound, "TableNotFound"},
    {TableJoinResult::TableIsTerminating, "TableIsTerminating"},
    {TableJoinResult::ServerIsTerminating, "ServerIsTerminating"},
}};

// The member's name, or an empty view for a value that names no member.
std::string_view GetName(TableJoinResult value) noexcept;
// The member's name, or the value's number in decimal when it names no member.
std::string ToString(TableJoinResult value);
// No member carries a display name: the same text as ToString.
std::string GetDisplayName(TableJoinResult value);
