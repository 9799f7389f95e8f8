/*
 * Turns a move set into text by handing the header's member table to the shared enum lookups.
 */
#include "Core/PokerMoves.h"

std::string_view GetName(PokerMoves value) noexcept { return EnumName(PokerMovesMembers, value); }

std::string ToString(PokerMoves value) { return EnumToString(PokerMovesMembers, value); }

std::string GetDisplayName(PokerMoves value) { return EnumDisplayName(PokerMovesMembers, value); }
