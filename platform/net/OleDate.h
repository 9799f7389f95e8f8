#pragma once

#include <chrono>
#include <optional>

namespace net {

// Date-times on the wire: an OLE Automation date, the days since 1899-12-30 00:00 as a double
// with the time of day as the fraction (before that day the integer part counts back while the
// fraction still runs forward). Precision is one millisecond: a finer part is truncated on
// writing, and a read value is rounded to the nearest millisecond. Whether a value was UTC or
// local is not carried.
class OleDate {
 public:
  using DateTime = std::chrono::system_clock::time_point;

  static double FromDateTime(DateTime value);
  // Nullopt for NaN, for values outside the OLE range (years 100 to 9999) and for dates that
  // a DateTime cannot hold (before 1678 or after 2261).
  static std::optional<DateTime> ToDateTime(double oleDate);
};

}  // namespace net
