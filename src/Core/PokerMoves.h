#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "Core/EnumMember.h"

// The set of moves a player may make at this moment: an unsigned 16-bit flag set;
// any combination of the six flags is a valid value.
enum class PokerMoves : std::uint16_t {
  None = 0,
  Fall = 1,
  Match = 2,
  Raise = 4,
  AllIn = 8,
  ViewCards = 16,
  DarkCheck = 32,
};

// Every member with its name.
inline constexpr std::array<EnumMember<PokerMoves>, 7> PokerMovesMembers{{
    {PokerMoves::None, "None"},
    {PokerMoves::Fall, "Fall"},
    {PokerMoves::Match, "Match"},
    {PokerMoves::Raise, "Raise"},
    {PokerMoves::AllIn, "AllIn"},
    {PokerMoves::ViewCards, "ViewCards"},
    {PokerMoves::DarkCheck, "DarkCheck"},
}};

constexpr PokerMoves operator|(PokerMoves a, PokerMoves b) noexcept {
  return static_cast<PokerMoves>(static_cast<std::uint16_t>(static_cast<std::uint16_t>(a) | static_cast<std::uint16_t>(b)));
}
constexpr PokerMoves operator&(PokerMoves a, PokerMoves b) noexcept {
  return static_cast<PokerMoves>(static_cast<std::uint16_t>(static_cast<std::uint16_t>(a) & static_cast<std::uint16_t>(b)));
}
constexpr PokerMoves operator^(PokerMoves a, PokerMoves b) noexcept {
  return static_cast<PokerMoves>(static_cast<std::uint16_t>(static_cast<std::uint16_t>(a) ^ static_cast<std::uint16_t>(b)));
}
// The complement within the 16 bits (bits above DarkCheck included).
constexpr PokerMoves operator~(PokerMoves a) noexcept {
  return static_cast<PokerMoves>(static_cast<std::uint16_t>(~static_cast<std::uint16_t>(a)));
}
constexpr PokerMoves& operator|=(PokerMoves& a, PokerMoves b) noexcept { return a = a | b; }
constexpr PokerMoves& operator&=(PokerMoves& a, PokerMoves b) noexcept { return a = a & b; }
constexpr PokerMoves& operator^=(PokerMoves& a, PokerMoves b) noexcept { return a = a ^ b; }

// True when the two sets share at least one flag (their bitwise and is not 0); with a
// single-flag `move` it tells whether that move is allowed. Can(None, anything) is false.
constexpr bool Can(PokerMoves pokerMovesEnum, PokerMoves move) noexcept {
  return (static_cast<std::uint16_t>(pokerMovesEnum) & static_cast<std::uint16_t>(move)) != 0;
}

// Names: a value that is exactly one member (None or a single flag) gives that member's name; a
// combination of several flags names no member and gives its number in decimal ("17" for
// Fall | ViewCards), in ToString and GetDisplayName alike.

// The member's name, or an empty view for a value that names no member.
std::string_view GetName(PokerMoves value) noexcept;
// The member's name, or the value's number in decimal when it names no member.
std::string ToString(PokerMoves value);
// No member carries a display name: the same text as ToString.
std::string GetDisplayName(PokerMoves value);
