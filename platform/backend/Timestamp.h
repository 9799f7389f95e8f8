#pragma once

#include <chrono>
#include <compare>
#include <cstdint>
#include <string>

namespace backend {

// A moment in UTC with microsecond precision: what the store keeps, exactly, for every
// time field. Conversions from finer clocks round toward the past.
class Timestamp {
 public:
  constexpr Timestamp() = default;
  static constexpr Timestamp FromMicros(std::int64_t microsSinceEpoch) { return Timestamp(microsSinceEpoch); }
  static Timestamp FromTimePoint(std::chrono::system_clock::time_point time);

  constexpr std::int64_t micros() const { return micros_; }
  std::chrono::system_clock::time_point ToTimePoint() const;
  // ISO 8601 in UTC with six fractional digits, "2024-05-01T12:00:00.000001Z".
  std::string ToIsoString() const;

  friend constexpr auto operator<=>(const Timestamp&, const Timestamp&) = default;

 private:
  constexpr explicit Timestamp(std::int64_t micros) : micros_(micros) {}
  std::int64_t micros_ = 0;
};

}  // namespace backend
