/*
 * Keeps the process's current separator in one static object; SetCurrent hands back the culture it
 * replaces, which Scope uses to restore it.
 */
#include "Core/NumberCulture.h"

#include <utility>

namespace {

// Built on first use, so it is ready whenever first asked for.
NumberCulture& CurrentCulture() {
  static NumberCulture culture;
  return culture;
}

}  // namespace

NumberCulture::NumberCulture(std::string decimalSeparator)
    : decimalSeparator(decimalSeparator.empty() ? std::string(".") : std::move(decimalSeparator)) {}

NumberCulture NumberCulture::Invariant() { return NumberCulture(); }

const NumberCulture& NumberCulture::Current() noexcept { return CurrentCulture(); }

NumberCulture NumberCulture::SetCurrent(NumberCulture culture) {
  return std::exchange(CurrentCulture(), std::move(culture));
}
