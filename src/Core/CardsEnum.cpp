/*
 * Gets each text form of a card by passing the shared CardsEnumMembers to the generic enum
 * helpers.
 */
#include "Core/CardsEnum.h"

std::string_view GetName(CardsEnum value) noexcept { return EnumName(CardsEnumMembers, value); }

std::string ToString(CardsEnum value) { return EnumToString(CardsEnumMembers, value); }

std::string GetDisplayName(CardsEnum value) { return EnumDisplayName(CardsEnumMembers, value); }
