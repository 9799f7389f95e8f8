/*
 * Converts between table and screen seats by rotation: with 6 seats and local seat 4, table seat 1
 * becomes screen seat 3, and Absolute turns 3 back into 1.
 */
#include "Client/Poker/PokerSeatMapping.h"

namespace {

int Modulo(long value, int seats) {
  // The remainder keeps the dividend's sign: -1 % 6 is -1, corrected to 5.
  const long rest = value % seats;
  return static_cast<int>(rest < 0 ? rest + seats : rest);
}

bool InRange(int seat, int seats) { return seat >= 0 && seat < seats; }

}  // namespace

std::optional<int> PokerSeatMapping::Relative(int absolute, int localSeat, int seats) {
  if (seats <= 0 || !InRange(absolute, seats)) return std::nullopt;
  return Modulo(static_cast<long>(absolute) - localSeat, seats);
}

std::optional<int> PokerSeatMapping::Absolute(int relative, int localSeat, int seats) {
  if (seats <= 0 || !InRange(relative, seats)) return std::nullopt;
  return Modulo(static_cast<long>(relative) + localSeat, seats);
}
