/*
 * Looks server statuses up in their member table; for code 4, ToString gives "4" and GetName an
 * empty view.
 */
#include "Core/GameServerStatus.h"

std::string_view GetName(GameServerStatus value) noexcept { return EnumName(GameServerStatusMembers, value); }

std::string ToString(GameServerStatus value) { return EnumToString(GameServerStatusMembers, value); }

std::string GetDisplayName(GameServerStatus value) { return EnumDisplayName(GameServerStatusMembers, value); }
