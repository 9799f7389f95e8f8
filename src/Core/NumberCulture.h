#pragma once

#include <string>
#include <string_view>
#include <utility>

// The part of the device culture that the system's number texts depend on: the decimal
// separator (a commission of 250 shows as "2.5", or "2,5" under a comma culture).
//
// The process has one current culture, "." by default; tests and tools pass a culture
// explicitly or set the current one (Scope sets it for its lifetime). Used on the main thread
// only, like every other static of the system.
class NumberCulture {
 public:
  // The invariant culture: "." as decimal separator.
  NumberCulture() = default;
  // A culture with this decimal separator; an empty separator is taken as "." (the class
  // library refuses an empty one).
  explicit NumberCulture(std::string decimalSeparator);

  static NumberCulture Invariant();

  const std::string& DecimalSeparator() const noexcept { return decimalSeparator; }

  // The process's current culture.
  static const NumberCulture& Current() noexcept;
  // Replaces the current culture and returns the previous one.
  static NumberCulture SetCurrent(NumberCulture culture);

  // Makes a culture current for its lifetime and restores the previous one after.
  class Scope;

  friend bool operator==(const NumberCulture&, const NumberCulture&) = default;

 private:
  std::string decimalSeparator = ".";
};

class NumberCulture::Scope {
 public:
  explicit Scope(NumberCulture culture) : previous(SetCurrent(std::move(culture))) {}
  ~Scope() { SetCurrent(std::move(previous)); }
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;

 private:
  NumberCulture previous;
};
