#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "Core/NumberCulture.h"

// What the client takes from the process's locale when it starts: the decimal separator of its
// number texts (made NumberCulture's current) and the date and time patterns of its moment
// texts. The process's C locale itself is never changed, so nothing else (stored documents,
// logs) formats numbers differently.
class DeviceCulture {
 public:
  // The invariant culture: ".", and the patterns "%m/%d/%Y" and "%H:%M:%S".
  DeviceCulture();

  // The culture of the locale `name`; "" takes the environment's (LC_ALL, then LC_NUMERIC or
  // LC_TIME, then LANG). A name the system does not know gives the invariant culture.
  static DeviceCulture FromLocale(const std::string& name);

  const NumberCulture& numbers() const { return numbers_; }
  const std::string& datePattern() const { return datePattern_; }
  const std::string& timePattern() const { return timePattern_; }

  // The UTC moment in the device's local time zone, as "date time" in this culture's patterns
  // (the general date-and-time form).
  std::string FormatDateTime(std::chrono::system_clock::time_point utc) const;

  // The process's culture; the invariant one until SetCurrent. Main thread only.
  static const DeviceCulture& Current();
  // Makes the culture current, its decimal separator included (NumberCulture::SetCurrent).
  static void SetCurrent(DeviceCulture culture);

 private:
  struct LocaleHandle;

  NumberCulture numbers_;
  std::string datePattern_;
  std::string timePattern_;
  // The locale whose month and day names the patterns may use; null for the invariant one.
  std::shared_ptr<LocaleHandle> locale_;
};
