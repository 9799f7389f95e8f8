/*
 * Checks that a culture built from a locale name supplies the decimal separator and the date and
 * time patterns, and that making it current changes how commission texts are written. The time
 * zone and the current cultures are process-wide, so the tests reset them before they end.
 */
#include "Core/DeviceCulture.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <chrono>
#include <optional>
#include <string>

#include "Core/GamesHelperTools.h"

namespace {

// Runs the test in a fixed time zone and puts the process's zone back after.
class UtcZone {
 public:
  UtcZone() {
    // The text is copied because setenv may invalidate the pointer that getenv returned; an empty
    // optional records that TZ was not set at all.
    if (const char* zone = getenv("TZ")) previous_ = zone;
    setenv("TZ", "UTC", 1);
    tzset();
  }
  ~UtcZone() {
    if (previous_) setenv("TZ", previous_->c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }

 private:
  std::optional<std::string> previous_;
};

TEST(DeviceCultureTest, TakesSeparatorAndPatternsFromTheLocaleAndFallsBackToTheInvariantOne) {
  const DeviceCulture c = DeviceCulture::FromLocale("C");
  EXPECT_EQ(c.numbers().DecimalSeparator(), ".");
  EXPECT_EQ(c.datePattern(), "%m/%d/%y");
  EXPECT_EQ(c.timePattern(), "%H:%M:%S");

  const DeviceCulture unknown = DeviceCulture::FromLocale("xx_NOWHERE.UTF-8");
  EXPECT_EQ(unknown.numbers().DecimalSeparator(), ".");
  EXPECT_EQ(unknown.datePattern(), "%m/%d/%Y");

  UtcZone utc;
  // The 900 milliseconds must be dropped, not rounded: both expected texts end in 05, not 06.
  const auto moment = std::chrono::sys_days(std::chrono::year(2024) / 5 / 1) + std::chrono::hours(13) + std::chrono::minutes(4) +
                      std::chrono::seconds(5) + std::chrono::milliseconds(900);
  EXPECT_EQ(unknown.FormatDateTime(moment), "05/01/2024 13:04:05");
  EXPECT_EQ(c.FormatDateTime(moment), "05/01/24 13:04:05");
}

TEST(DeviceCultureTest, MakingACultureCurrentSetsTheSeparatorOfCommissionTexts) {
  const NumberCulture before = NumberCulture::Current();
  DeviceCulture::SetCurrent(DeviceCulture::FromLocale("C"));
  EXPECT_EQ(GamesHelperTools::FormatCommission(250), "2.5");
  EXPECT_EQ(DeviceCulture::Current().datePattern(), "%m/%d/%y");
  DeviceCulture::SetCurrent(DeviceCulture());
  // Comes last because making a device culture current also sets the number culture.
  NumberCulture::SetCurrent(before);
}

}  // namespace
