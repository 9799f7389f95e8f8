/*
 * Answers the text functions for deck sizes from DeckSizeEnumMembers, through the helpers shared
 * by the enumerations.
 */
#include "Core/DeckSizeEnum.h"

std::string_view GetName(DeckSizeEnum value) noexcept { return EnumName(DeckSizeEnumMembers, value); }

std::string ToString(DeckSizeEnum value) { return EnumToString(DeckSizeEnumMembers, value); }

std::string GetDisplayName(DeckSizeEnum value) { return EnumDisplayName(DeckSizeEnumMembers, value); }
