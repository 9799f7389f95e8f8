/*
 * Looks disconnect reasons up in their member table; for code 14, ToString gives "14" and GetName
 * an empty view.
 */
#include "Core/DisconnectReason.h"

std::string_view GetName(DisconnectReason value) noexcept { return EnumName(DisconnectReasonMembers, value); }

std::string ToString(DisconnectReason value) { return EnumToString(DisconnectReasonMembers, value); }

std::string GetDisplayName(DisconnectReason value) { return EnumDisplayName(DisconnectReasonMembers, value); }
