/*
 * Converts between system clock time points and OLE Automation dates by way of whole milliseconds.
 * Both directions shift the epoch by the same constant and, for negative values, remap the time of
 * day, one undoing the other.
 */
#include "net/OleDate.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace net {

namespace {

constexpr std::int64_t kMillisPerDay = 86'400'000;
// Milliseconds from 1899-12-30 to 1970-01-01 (25569 days).
constexpr std::int64_t kOleEpochToUnixMillis = 25'569 * kMillisPerDay;

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  // Division truncates toward zero, so a negative inexact result steps down: -1 by 100 gives -1.
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

}  // namespace

double OleDate::FromDateTime(DateTime value) {
  // Ticks of 100 ns since 1899-12-30, truncated to whole milliseconds toward zero.
  const std::int64_t unixNanos = std::chrono::duration_cast<std::chrono::nanoseconds>(value.time_since_epoch()).count();
  const std::int64_t unixTicks = FloorDiv(unixNanos, 100);
  const std::int64_t oleTicks = unixTicks + kOleEpochToUnixMillis * 10'000;
  std::int64_t millis = oleTicks / 10'000;
  if (millis < 0) {
    const std::int64_t fraction = millis % kMillisPerDay;
    // 1899-12-29 06:00 is -64,800,000 ms; subtracting twice 21,600,000 gives -108,000,000, or
    // -1.25 days.
    if (fraction != 0) millis -= (kMillisPerDay + fraction) * 2;
  }
  return static_cast<double>(millis) / static_cast<double>(kMillisPerDay);
}

std::optional<OleDate::DateTime> OleDate::ToDateTime(double oleDate) {
  // The negated range also catches NaN, which fails both comparisons.
  if (!(oleDate < 2'958'466.0 && oleDate > -657'435.0)) return std::nullopt;
  std::int64_t millis = static_cast<std::int64_t>(oleDate * static_cast<double>(kMillisPerDay) + (oleDate >= 0 ? 0.5 : -0.5));
  // -1.25 days is -108,000,000 ms with remainder -21,600,000, which leads back to -64,800,000.
  if (millis < 0) millis -= (millis % kMillisPerDay) * 2;
  const std::int64_t unixMillis = millis - kOleEpochToUnixMillis;
  constexpr std::int64_t kLimit = std::numeric_limits<std::int64_t>::max() / 1'000'000;
  // Beyond this limit the value would overflow 64 bits when counted in nanoseconds.
  if (unixMillis > kLimit || unixMillis < -kLimit) return std::nullopt;
  return DateTime(std::chrono::duration_cast<DateTime::duration>(std::chrono::milliseconds(unixMillis)));
}

}  // namespace net
