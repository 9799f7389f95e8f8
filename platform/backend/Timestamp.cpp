/*
 * Converts between the system clock, a signed count of microseconds since 1970 and ISO text, also
 * for moments before 1970.
 */
#include "backend/Timestamp.h"

#include <cstdio>

namespace backend {

Timestamp Timestamp::FromTimePoint(std::chrono::system_clock::time_point time) {
  // floor, unlike duration_cast, rounds toward the past for negative times too: -1.5 microseconds
  // becomes -2, not -1.
  return Timestamp(std::chrono::floor<std::chrono::microseconds>(time.time_since_epoch()).count());
}

std::chrono::system_clock::time_point Timestamp::ToTimePoint() const {
  return std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::microseconds(micros_)));
}

std::string Timestamp::ToIsoString() const {
  using namespace std::chrono;
  const sys_time<microseconds> time{microseconds(micros_)};
  // Flooring to the day keeps the time of day non-negative: -1 microsecond gives 1969-12-31 and
  // 23:59:59.999999.
  const auto day = floor<days>(time);
  const year_month_day date{day};
  const hh_mm_ss clock{time - day};
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02lld:%02lld:%02lld.%06lldZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()), static_cast<long long>(clock.hours().count()),
                static_cast<long long>(clock.minutes().count()), static_cast<long long>(clock.seconds().count()),
                static_cast<long long>(clock.subseconds().count()));
  return text;
}

}  // namespace backend
