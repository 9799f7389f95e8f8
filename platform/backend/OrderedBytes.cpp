/*
 * Encodes an index value by its type: integers are split into a double and a remainder, doubles
 * have remainder 0, and both share NumberBytes' layout.
 */
#include "backend/OrderedBytes.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace backend {

namespace {

void AppendBigEndian(std::string& out, std::uint64_t bits, int bytes) {
  for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8) out += static_cast<char>((bits >> shift) & 0xff);
}

std::string NumberBytes(double floor, std::uint64_t remainder) {
  if (floor == 0) floor = 0;  // -0.0 and 0.0 are one number
  std::uint64_t bits = std::bit_cast<std::uint64_t>(floor);
  // Flipping a negative's bits puts larger magnitudes first; setting a positive's top bit puts it
  // after them. So -1.0 starts with 40 0F and 1.0 with BF F0.
  bits = (bits >> 63) != 0 ? ~bits : bits | (std::uint64_t{1} << 63);
  std::string out;
  AppendBigEndian(out, bits, 8);
  AppendBigEndian(out, remainder, 2);
  return out;
}

std::string IntegerBytes(std::int64_t value) {
  double floor = static_cast<double>(value);  // rounded to the nearest; step down when above
  // 2^53 + 3 rounds up to 2^53 + 4, steps down to 2^53 + 2 and leaves 1. The first test catches
  // values rounded to 2^63, which no int64 can hold.
  if (floor >= 9223372036854775808.0 || static_cast<std::int64_t>(floor) > value) floor = std::nextafter(floor, -INFINITY);
  return NumberBytes(floor, static_cast<std::uint64_t>(value - static_cast<std::int64_t>(floor)));
}

}  // namespace

std::string OrderedBytes::Of(const Value& keyValue) {
  switch (keyValue.type()) {
    case Value::Type::Integer: return IntegerBytes(keyValue.asInteger());
    case Value::Type::Double: return NumberBytes(keyValue.asDouble(), 0);
    case Value::Type::String: return keyValue.asString();
    default: return std::string();
  }
}

}  // namespace backend
