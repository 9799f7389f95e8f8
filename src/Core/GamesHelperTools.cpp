/*
 * Computes commission amounts and their percentage texts in integer arithmetic alone, so no
 * floating-point rounding enters.
 */
#include "Core/GamesHelperTools.h"

#include <cstdint>
#include <limits>

int GamesHelperTools::GetCommissionValue(int value, int commission) noexcept {
  // |value x commission| <= 2^62: the product always fits 64 bits.
  const std::int64_t quotient = static_cast<std::int64_t>(value) * commission / 10000;
  if (quotient > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (quotient < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(quotient);
}

std::string GamesHelperTools::FormatCommission(int commission) {
  return FormatCommission(commission, NumberCulture::Current());
}

std::string GamesHelperTools::FormatCommission(int commission, const NumberCulture& culture) {
  const bool negative = commission < 0;
  // Widened before the negation, because the magnitude of INT_MIN does not fit an int.
  const std::int64_t magnitude = negative ? -static_cast<std::int64_t>(commission) : commission;
  const std::int64_t whole = magnitude / 100;
  const std::int64_t hundredths = magnitude % 100;

  std::string text = negative ? "-" : "";
  text += std::to_string(whole);
  // Returning here keeps whole numbers from the zero trimming below, which would turn "10" into
  // "1".
  if (hundredths == 0) return text;

  text += culture.DecimalSeparator();
  // For 1010, whole is 10 and hundredths is 10: "10.10" is built, then trimmed to "10.1". As
  // hundredths is not 0, trimming stops before the separator.
  text += static_cast<char>('0' + hundredths / 10);
  text += static_cast<char>('0' + hundredths % 10);
  while (text.back() == '0') text.pop_back();
  return text;
}
