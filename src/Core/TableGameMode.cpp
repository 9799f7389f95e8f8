/*
 * Gives a mode's plain name or its Cyrillic display name, both looked up in one member table.
 */
#include "Core/TableGameMode.h"

std::string_view GetName(TableGameMode value) noexcept { return EnumName(TableGameModeMembers, value); }

std::string ToString(TableGameMode value) { return EnumToString(TableGameModeMembers, value); }

std::string GetDisplayName(TableGameMode value) { return EnumDisplayName(TableGameModeMembers, value); }
