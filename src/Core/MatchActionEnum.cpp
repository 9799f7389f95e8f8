/*
 * Answers the text functions from the member table; codes 51 to 62 lie past its 17 entries and are
 * found by search.
 */
#include "Core/MatchActionEnum.h"

std::string_view GetName(MatchActionEnum value) noexcept { return EnumName(MatchActionEnumMembers, value); }

std::string ToString(MatchActionEnum value) { return EnumToString(MatchActionEnumMembers, value); }

std::string GetDisplayName(MatchActionEnum value) { return EnumDisplayName(MatchActionEnumMembers, value); }
