#pragma once

#include <optional>

// Screen seats and table seats: with N seats and the local player's table seat L, screen seat
// 0 (the bottom of the screen) shows table seat L and the others follow in table order,
// wrapping at N. A true modulo, so that any L maps; a seat outside [0, N) maps to nothing.
class PokerSeatMapping {
 public:
  // The screen seat of table seat `absolute`; none when N is not positive or a seat is out of range.
  static std::optional<int> Relative(int absolute, int localSeat, int seats);
  // The table seat of screen seat `relative`; none likewise.
  static std::optional<int> Absolute(int relative, int localSeat, int seats);
};
