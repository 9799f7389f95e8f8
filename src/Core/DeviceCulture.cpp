/*
 * Reads separator and date patterns from a named locale and formats moments with them. FromLocale
 * builds a culture, SetCurrent installs it along with its NumberCulture, and Current returns the
 * one shared instance.
 */
#include "Core/DeviceCulture.h"

#include <langinfo.h>
#include <locale.h>
#include <time.h>

#include <array>
#include <utility>

// Frees its locale_t exactly once; copying is deleted because a second owner would free it again.
// Copies of a DeviceCulture share one handle.
struct DeviceCulture::LocaleHandle {
  explicit LocaleHandle(locale_t opened) : locale(opened) {}
  ~LocaleHandle() { freelocale(locale); }
  LocaleHandle(const LocaleHandle&) = delete;
  LocaleHandle& operator=(const LocaleHandle&) = delete;
  locale_t locale;
};

namespace {

DeviceCulture& CurrentCulture() {
  static DeviceCulture culture;
  return culture;
}

}  // namespace

DeviceCulture::DeviceCulture() : datePattern_("%m/%d/%Y"), timePattern_("%H:%M:%S") {}

DeviceCulture DeviceCulture::FromLocale(const std::string& name) {
  DeviceCulture culture;
  locale_t opened = newlocale(LC_NUMERIC_MASK | LC_TIME_MASK, name.c_str(), static_cast<locale_t>(nullptr));
  if (opened == static_cast<locale_t>(nullptr)) return culture;
  culture.locale_ = std::make_shared<LocaleHandle>(opened);
  culture.numbers_ = NumberCulture(nl_langinfo_l(RADIXCHAR, opened));
  // Copied into strings at once, because a later nl_langinfo_l call may overwrite the returned
  // text.
  const std::string date = nl_langinfo_l(D_FMT, opened);
  const std::string time = nl_langinfo_l(T_FMT, opened);
  if (!date.empty()) culture.datePattern_ = date;
  if (!time.empty()) culture.timePattern_ = time;
  return culture;
}

std::string DeviceCulture::FormatDateTime(std::chrono::system_clock::time_point utc) const {
  // floor rounds down before 1970 too: half a second before the epoch gives -1, not 0.
  const std::time_t seconds = std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(utc));
  std::tm local{};
  if (localtime_r(&seconds, &local) == nullptr) return {};
  const std::string pattern = datePattern_ + " " + timePattern_;
  std::array<char, 256> text{};
  // Writes 0 characters when the result does not fit the buffer, which gives an empty text.
  const std::size_t written = locale_ != nullptr ? strftime_l(text.data(), text.size(), pattern.c_str(), &local, locale_->locale)
                                                 : strftime(text.data(), text.size(), pattern.c_str(), &local);
  return std::string(text.data(), written);
}

const DeviceCulture& DeviceCulture::Current() { return CurrentCulture(); }

void DeviceCulture::SetCurrent(DeviceCulture culture) {
  // Must precede the move below, which would leave culture's separator moved from.
  NumberCulture::SetCurrent(culture.numbers());
  CurrentCulture() = std::move(culture);
}
