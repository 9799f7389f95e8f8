/*
 * Tests how synchronized fields register with their component and mark it dirty. A component
 * passes its fields to SyncFields in its constructor, which gives each the next bit of a 64-bit
 * mask; assigning a different value sets that bit, and assigning an equal one leaves it clear.
 */
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>

#include "engine/Log.h"
#include "net/SyncField.h"

namespace {

class Fields final : public net::NetworkedComponent {
 public:
  // The order of the arguments sets the bits: ratio 0, scale 1, name 2, when 3.
  Fields() { SyncFields(ratio, scale, name, when); }
  net::SyncField<double> ratio{1.0};
  net::SyncField<float> scale{std::nanf("")};
  net::SyncField<std::string> name{"a"};
  net::SyncField<std::chrono::system_clock::time_point> when;
};

TEST(SyncFieldTest, AValueEqualToTheHeldOneMarksNothing) {
  Fields fields;
  fields.ratio = 1.0;
  // A plain == would call the two different and mark the field on every assignment.
  fields.scale = std::nanf("");  // NaN equals NaN
  fields.name = std::string("a");
  fields.when = std::chrono::system_clock::time_point();
  EXPECT_EQ(fields.syncVarDirtyBits(), 0u);

  fields.ratio = 1.5;
  fields.when = std::chrono::system_clock::time_point(std::chrono::nanoseconds(100));
  // Bit 0 for ratio and bit 3 for when; the two fields between them stay clear.
  EXPECT_EQ(fields.syncVarDirtyBits(), 0b1001u);
  EXPECT_EQ(fields.ratio.value(), 1.5);
  EXPECT_EQ(fields.when.bit(), 3);
}

class TooMany final : public net::NetworkedComponent {
 public:
  TooMany() {
    // 40 and 25 make 65 fields. Neither call passes 64 alone, so the limit must hold across calls.
    Register<0>(std::make_index_sequence<40>());
    Register<40>(std::make_index_sequence<25>());
  }
  std::array<net::SyncField<int>, 65> values;

 private:
  template <std::size_t Offset, std::size_t... I>
  void Register(std::index_sequence<I...>) {
    SyncFields(values[Offset + I]...);
  }
};

TEST(SyncFieldTest, MoreThanSixtyFourFieldsAreRefusedWithAnError) {
  engine::LogCapture log;
  TooMany behaviour;
  EXPECT_EQ(behaviour.syncFieldCount(), 64u);
  EXPECT_FALSE(behaviour.values[64].registered());
  EXPECT_TRUE(log.Contains("more than 64 synchronized fields", engine::LogLevel::Error));
  // The last field accepted, index 63, must still work and use the top bit of the mask.
  behaviour.values[63] = 1;
  EXPECT_EQ(behaviour.syncVarDirtyBits(), std::uint64_t{1} << 63);
}

}  // namespace
