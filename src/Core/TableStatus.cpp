/*
 * Text forms of a table status; a status without a table row comes out of ToString as its number.
 */
#include "Core/TableStatus.h"

std::string_view GetName(TableStatus value) noexcept { return EnumName(TableStatusMembers, value); }

std::string ToString(TableStatus value) { return EnumToString(TableStatusMembers, value); }

std::string GetDisplayName(TableStatus value) { return EnumDisplayName(TableStatusMembers, value); }
