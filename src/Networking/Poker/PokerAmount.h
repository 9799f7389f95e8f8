#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

// Chip sums are taken in 64 bits; what is stored or sent as an int is clamped to its range.
inline int ClampToInt(std::int64_t value) {
  return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}
