#pragma once

#include <string>

#include "Core/NumberCulture.h"

// The commission arithmetic of the game. A commission is an int counting hundredths
// of a percent: 250 is 2.5 %, 5 is 0.05 %, 10000 is 100 %.
class GamesHelperTools {
 public:
  GamesHelperTools() = delete;

  // value x commission / 10000, truncated toward zero (1234 at 250 gives 30; 99 at 100 gives 0).
  // The product is taken in 64 bits, so a large pot cannot overflow; wherever a 32-bit product
  // would have been correct the result is the same. A quotient that does not
  // fit an int (only possible with a commission above 10000 or at most -10000) is clamped to
  // the int range: INT_MAX above it, INT_MIN below it.
  static int GetCommissionValue(int value, int commission) noexcept;

  // The commission as a percentage without a percent sign and without trailing zeros, under the
  // current culture's decimal separator (NumberCulture::Current()):
  // - a whole percentage is the integer: 0 gives "0", 100 "1", 1000 "10";
  // - otherwise "{commission / 100}{separator}{commission mod 100, two digits}" with trailing
  //   zero digits removed: 250 gives "2.5" ("2,5" under a comma culture), 5 "0.05", 1010 "10.1".
  // A negative commission (never used by the system) is "-" followed by the text of its
  // magnitude: -250 gives "-2.5", INT_MIN gives "-21474836.48".
  static std::string FormatCommission(int commission);
  static std::string FormatCommission(int commission, const NumberCulture& culture);
};
