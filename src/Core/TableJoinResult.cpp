/*
 * Looks join answers up in the member table, so a new answer needs a row there to get a name.
 */
#include "Core/TableJoinResult.h"

std::string_view GetName(TableJoinResult value) noexcept { return EnumName(TableJoinResultMembers, value); }

std::string ToString(TableJoinResult value) { return EnumToString(TableJoinResultMembers, value); }

std::string GetDisplayName(TableJoinResult value) { return EnumDisplayName(TableJoinResultMembers, value); }
