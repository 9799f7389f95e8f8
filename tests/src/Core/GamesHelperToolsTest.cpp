/*
 * Checks the commission arithmetic and its text form, with commissions counted in hundredths of a
 * percent, so 250 is 2.5 % and 10000 is 100 %. Tables fix the edge cases, and a seeded random run
 * compares the calculation with plain integer arithmetic. The text form takes its decimal
 * separator from a culture passed in or, without one, from the process-wide current culture, which
 * the tests must restore because later ones rely on it.
 */
#include "Core/GamesHelperTools.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "engine/Random.h"

namespace {

constexpr int IntMax = std::numeric_limits<int>::max();
constexpr int IntMin = std::numeric_limits<int>::min();

struct ValueCase {
  int value;
  int commission;
  int expected;
};

// The expected result is value * commission / 10000 with the fraction cut off: 1234 * 250 =
// 308500, which gives 30. The last rows leave the int range even after dividing, as IntMin at
// -10000 would be 2147483648, one more than IntMax.
const ValueCase ValueCases[] = {
    {1234, 250, 30},  // the worked example
    {99, 100, 0},
    {10000, 250, 250},
    {0, 250, 0},
    {1234, 0, 0},
    {10000, 10000, 10000},
    {-1234, 250, -30},  // truncation toward zero
    {-99, 100, 0},
    {1234, -250, -30},
    // Pots whose 32-bit product would overflow.
    {1'000'000'000, 250, 25'000'000},
    {1'000'000, 10000, 1'000'000},
    {IntMax, 10000, IntMax},
    {IntMax, 9999, 2147268898},
    {IntMax, 1, 214748},
    {IntMin, 10000, IntMin},
    {IntMin, 250, -53687091},
    // Quotients outside the int range are clamped.
    {IntMax, 10001, IntMax},
    {IntMax, IntMax, IntMax},
    {IntMin, 20000, IntMin},
    {IntMax, -20000, IntMin},
    {IntMin, -10000, IntMax},
    {IntMin, IntMin, IntMax},
};

struct FormatCase {
  int commission;
  const char* dot;
  const char* comma;
};

const FormatCase FormatCases[] = {
    {0, "0", "0"},
    {100, "1", "1"},
    {1000, "10", "10"},  // whole percentages are not trimmed
    {10000, "100", "100"},
    {250, "2.5", "2,5"},
    {5, "0.05", "0,05"},
    {1010, "10.1", "10,1"},
    {1050, "10.5", "10,5"},
    {1005, "10.05", "10,05"},
    {1, "0.01", "0,01"},
    {10, "0.1", "0,1"},
    {99, "0.99", "0,99"},
    {12345, "123.45", "123,45"},
    {IntMax, "21474836.47", "21474836,47"},
    // Negative commissions (left to us): a '-' before the text of the magnitude.
    {-250, "-2.5", "-2,5"},
    {-5, "-0.05", "-0,05"},
    {-100, "-1", "-1"},
    {IntMin, "-21474836.48", "-21474836,48"},
};

}  // namespace

TEST(GamesHelperTools, CommissionValues) {
  for (const ValueCase& c : ValueCases) {
    EXPECT_EQ(GamesHelperTools::GetCommissionValue(c.value, c.commission), c.expected)
        << c.value << " at " << c.commission;
  }
}

// Wherever a 32-bit product does not overflow, the answer equals the 32-bit computation.
TEST(GamesHelperTools, CommissionValueEqualsThePartsWhereItsProductFits) {
  // The fixed seed repeats the same sequence on each run, so a failure can be reproduced.
  engine::SeededRandomSource random(42);
  int compared = 0;
  for (int i = 0; i < 200000; ++i) {
    // Values of every size, up to the whole int range, and commissions of 0 to 100 %.
    const std::uint32_t bound = std::uint32_t{1} << random.Below(32);
    const int value = static_cast<int>(random.Below(bound)) * (random.Below(2) == 0 ? 1 : -1);
    const int commission = static_cast<int>(random.Below(10'001));
    const std::int64_t product = static_cast<std::int64_t>(value) * commission;
    if (product > IntMax || product < IntMin) continue;  // a 32-bit answer is undefined there
    ++compared;
    // The range check above makes this cast exact, and integer division truncates toward zero for
    // negative products too.
    const int part = static_cast<int>(product) / 10000;
    ASSERT_EQ(GamesHelperTools::GetCommissionValue(value, commission), part) << value << " at " << commission;
  }
  // Guards against an empty pass: if nearly all draws were skipped, the loop would prove nothing.
  EXPECT_GT(compared, 50000);
}

TEST(GamesHelperTools, FormatCommissionWithExplicitCultures) {
  const NumberCulture dot(".");
  const NumberCulture comma(",");
  for (const FormatCase& c : FormatCases) {
    EXPECT_EQ(GamesHelperTools::FormatCommission(c.commission, dot), c.dot) << c.commission;
    EXPECT_EQ(GamesHelperTools::FormatCommission(c.commission, comma), c.comma) << c.commission;
    EXPECT_EQ(GamesHelperTools::FormatCommission(c.commission, NumberCulture::Invariant()), c.dot) << c.commission;
  }
}

TEST(GamesHelperTools, FormatCommissionUsesTheCurrentCulture) {
  EXPECT_EQ(NumberCulture::Current().DecimalSeparator(), ".");  // the process default
  for (const FormatCase& c : FormatCases) EXPECT_EQ(GamesHelperTools::FormatCommission(c.commission), c.dot);
  {
    // The comma applies until this block closes; the 2.5 expected right after it shows that the
    // scope put the former culture back.
    NumberCulture::Scope comma(NumberCulture(","));
    EXPECT_EQ(NumberCulture::Current().DecimalSeparator(), ",");
    for (const FormatCase& c : FormatCases) EXPECT_EQ(GamesHelperTools::FormatCommission(c.commission), c.comma);
  }
  EXPECT_EQ(GamesHelperTools::FormatCommission(250), "2.5");

  // SetCurrent hands back the culture it replaced, so the caller has to keep it and set it again,
  // unlike with the scope above.
  const NumberCulture previous = NumberCulture::SetCurrent(NumberCulture(","));
  EXPECT_EQ(previous, NumberCulture::Invariant());
  EXPECT_EQ(GamesHelperTools::FormatCommission(1005), "10,05");
  NumberCulture::SetCurrent(previous);
  EXPECT_EQ(GamesHelperTools::FormatCommission(1005), "10.05");
}

TEST(NumberCulture, SeparatorsOfSeveralCharactersAndTheEmptyOne) {
  // This separator takes two bytes in UTF-8, so it must be inserted as a string, not as a single
  // char.
  EXPECT_EQ(GamesHelperTools::FormatCommission(250, NumberCulture("\xD9\xAB")), "2\xD9\xAB" "5");  // U+066B
  EXPECT_EQ(NumberCulture("").DecimalSeparator(), ".");
  EXPECT_EQ(GamesHelperTools::FormatCommission(250, NumberCulture("")), "2.5");
}
