/*
 * Checks the wire format in both directions: written values must read back equal, and damaged
 * bytes must fail the read with a definite error. Written returns the bytes of a direct write, for
 * checks on exact size and layout, while RoundTrip goes through net::Write and net::Read as
 * message serializers do. Further tests cover the values with rules of their own, namely dates,
 * GUIDs and the stable hash of a text.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>

#include "engine/Random.h"
#include "engine/Runtime.h"
#include "net/Guid.h"
#include "net/NetworkReader.h"
#include "net/NetworkWriter.h"
#include "net/Serializer.h"
#include "net/StableHash.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Written(const std::function<void(net::NetworkWriter&)>& write) {
  net::NetworkWriter writer;
  write(writer);
  // The bytes are copied out because the writer and its buffer end with this function.
  return {writer.data().begin(), writer.data().end()};
}

// Bytes left over fail the test even when the value matches, which catches a read that takes fewer
// bytes than the write produced. T must be default constructible.
template <class T>
T RoundTrip(const T& value) {
  net::NetworkWriter writer;
  net::Write(writer, value);
  net::NetworkReader reader(writer.data());
  T read{};
  EXPECT_TRUE(net::Read(reader, read));
  EXPECT_EQ(reader.remaining(), 0u);
  return read;
}

TEST(CodecTest, VariableLengthUnsignedTakesTheSizeItsRangeSays) {
  // The values sit on both sides of each change in size: 240 is the last to fit one byte, 2287 the
  // last for two and 67823 the last for three. From there a value takes one byte more than its own
  // width, so 2^24 - 1 takes four and 2^24 takes five.
  const std::pair<std::uint64_t, std::size_t> cases[] = {
      {0, 1},         {240, 1},          {241, 2},         {2287, 2},        {2288, 3},          {67823, 3},
      {67824, 4},     {(1u << 24) - 1, 4}, {1u << 24, 5},   {0xFFFFFFFFu, 5}, {1ull << 32, 6},    {(1ull << 40) - 1, 6},
      {1ull << 40, 7}, {1ull << 48, 8},   {(1ull << 56) - 1, 8}, {1ull << 56, 9}, {~0ull, 9},
  };
  for (const auto& [value, size] : cases) {
    const Bytes bytes = Written([value](net::NetworkWriter& w) { w.WriteVarUInt(value); });
    EXPECT_EQ(bytes.size(), size) << value;
    net::NetworkReader reader(bytes);
    std::uint64_t read = 0;
    EXPECT_TRUE(reader.ReadVarUInt(read));
    EXPECT_EQ(read, value);
  }
}

TEST(CodecTest, EveryFirstByteDecodesAndTakesTheBytesItAnnounces) {
  for (int first = 0; first < 256; ++first) {
    // Up to 240 the first byte is the value itself. 241 to 248 announce one further byte and 249
    // two; from 250 the total is first - 246, so 250 takes 4 bytes and 255 takes 9.
    const std::size_t expected = first <= 240 ? 1 : first <= 248 ? 2 : first == 249 ? 3 : static_cast<std::size_t>(first - 246);
    // Nine bytes are enough for the longest form, so no first byte can run out of data here.
    Bytes bytes(9, 0xFF);
    bytes[0] = static_cast<std::uint8_t>(first);
    net::NetworkReader reader(bytes);
    std::uint64_t value = 0;
    EXPECT_TRUE(reader.ReadVarUInt(value)) << first;
    EXPECT_EQ(reader.position(), expected) << first;
    // One byte short of what it announces fails cleanly.
    net::NetworkReader cut(std::span<const std::uint8_t>(bytes.data(), expected - 1));
    // When a single byte is expected the cut span is empty, so this covers reading from no data as
    // well.
    EXPECT_FALSE(cut.ReadVarUInt(value)) << first;
    EXPECT_EQ(cut.error(), net::ReadError::EndOfData) << first;
  }
}

TEST(CodecTest, IntegersRoundTripAcrossTheirRange) {
  // The fixed seed gives the same values on every run, so a failure can be repeated.
  std::mt19937 random(20240101);
  std::vector<std::int32_t> ints{0, 1, -1, 120, -121, std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::min()};
  for (int i = 0; i < 2000; ++i) ints.push_back(static_cast<std::int32_t>(random()));
  for (std::int32_t value : ints) EXPECT_EQ(RoundTrip(value), value);
  for (std::int16_t value : {std::int16_t{0}, std::int16_t{-1}, std::int16_t{-32768}, std::int16_t{32767}}) EXPECT_EQ(RoundTrip(value), value);
  for (std::uint16_t value : {std::uint16_t{0}, std::uint16_t{330}, std::uint16_t{65535}}) EXPECT_EQ(RoundTrip(value), value);
  for (std::uint64_t value : {0ull, 241ull, ~0ull}) EXPECT_EQ(RoundTrip(value), value);
  EXPECT_EQ(RoundTrip(std::uint8_t{0xAB}), 0xAB);
  // In two's complement -2 is 0xFFFE, and the low byte goes first.
  EXPECT_EQ(Written([](net::NetworkWriter& w) { w.WriteInt16(-2); }), (Bytes{0xFE, 0xFF}));
}

TEST(CodecTest, FloatingPointValuesRoundTripBitForBit) {
  for (float value : {0.0f, -0.0f, 0.7f, 3.0f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::denorm_min()}) {
    // Bit patterns are compared because 0.0f == -0.0f is true and would hide a lost sign.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(RoundTrip(value)), std::bit_cast<std::uint32_t>(value));
  }
  // NaN is unequal even to itself, so equality cannot be used for it.
  EXPECT_TRUE(std::isnan(RoundTrip(std::numeric_limits<double>::quiet_NaN())));
  EXPECT_EQ(RoundTrip(1e300), 1e300);
  // 1.0f has the bit pattern 0x3F800000, written low byte first.
  EXPECT_EQ(Written([](net::NetworkWriter& w) { w.WriteFloat(1.0f); }), (Bytes{0x00, 0x00, 0x80, 0x3F}));
}

TEST(CodecTest, BooleansAreOneByteAndAnyNonZeroReadsTrue) {
  EXPECT_EQ(Written([](net::NetworkWriter& w) { w.WriteBool(true); }), Bytes{0x01});
  const Bytes two{0x02};
  net::NetworkReader reader(two);
  bool value = false;
  EXPECT_TRUE(reader.ReadBool(value));
  EXPECT_TRUE(value);
}

TEST(CodecTest, StringsRoundTripWithMissingAndEmptyKeptApart) {
  EXPECT_EQ(RoundTrip(std::optional<std::string>()), std::nullopt);
  // The two-byte prefix holds the length plus one, so 0 stands for a missing string and 1 for an
  // empty one.
  EXPECT_EQ(RoundTrip(std::optional<std::string>("")), std::optional<std::string>(""));
  EXPECT_EQ(RoundTrip(std::string("Сека 36 \xF0\x9F\x82\xA1")), "Сека 36 \xF0\x9F\x82\xA1");
  const std::string longest(net::NetworkWriter::kMaxStringBytes, 'x');
  EXPECT_EQ(RoundTrip(longest), longest);
  // A missing string read into a plain string is empty.
  const Bytes missing{0x00, 0x00};
  net::NetworkReader reader(missing);
  // The old content proves that the read clears the string and does not merely leave it alone.
  std::string text = "was";
  EXPECT_TRUE(net::Read(reader, text));
  EXPECT_EQ(text, "");
}

TEST(CodecTest, AStringThatCannotBeEncodedFailsTheWriter) {
  net::NetworkWriter tooLong;
  EXPECT_FALSE(tooLong.WriteString(std::string(net::NetworkWriter::kMaxStringBytes + 1, 'x')));
  EXPECT_EQ(tooLong.error(), net::WriteError::StringTooLong);
  net::NetworkWriter notText;
  // 0xC0 0x80 is an overlong form of NUL, which UTF-8 forbids.
  EXPECT_FALSE(notText.WriteString("\xC0\x80"));
  EXPECT_EQ(notText.error(), net::WriteError::InvalidUtf8);
  // The error lasts until Reset, after which the writer can be used again.
  notText.Reset();
  EXPECT_TRUE(notText.ok());
}

TEST(CodecTest, MalformedStringsFailTheReadCleanly) {
  // The prefix is read low byte first: 0x05 0x00 promises four bytes of text where only two
  // follow. The cases with bad text carry a correct length, so it is the UTF-8 check that has to
  // refuse them.
  const std::pair<Bytes, net::ReadError> cases[] = {
      {{0x04}, net::ReadError::EndOfData},                           // prefix cut short
      {{0x05, 0x00, 'a', 'b'}, net::ReadError::ImpossibleLength},     // length beyond the data
      {{0xFF, 0xFF}, net::ReadError::ImpossibleLength},               // the largest length, no text
      {{0x03, 0x00, 0xC0, 0x80}, net::ReadError::InvalidUtf8},       // overlong NUL
      {{0x04, 0x00, 0xED, 0xA0, 0x80}, net::ReadError::InvalidUtf8},  // surrogate
      {{0x05, 0x00, 0xF4, 0x90, 0x80, 0x80}, net::ReadError::InvalidUtf8},  // above U+10FFFF
      {{0x02, 0x00, 0x80}, net::ReadError::InvalidUtf8},             // lone continuation byte
      {{0x03, 0x00, 0xE2, 0x82}, net::ReadError::InvalidUtf8},       // truncated sequence
      {{0x02, 0x00, 0xFF}, net::ReadError::InvalidUtf8},
  };
  for (const auto& [bytes, error] : cases) {
    net::NetworkReader reader(bytes);
    std::optional<std::string> text;
    EXPECT_FALSE(reader.ReadString(text));
    EXPECT_EQ(reader.error(), error) << testing::PrintToString(bytes);
    // A failed reader stays failed.
    std::uint8_t byte = 0;
    EXPECT_FALSE(reader.ReadByte(byte));
  }
}

TEST(CodecTest, BlocksCarryTheirLengthPlusOne) {
  // The length plus one is 301, more than one byte can hold, so the prefix that EndBlock works out
  // after the content is written needs more than a single byte.
  Bytes content(300, 0x5A);
  net::NetworkWriter writer;
  const std::size_t mark = writer.BeginBlock();
  writer.WriteBytes(content);
  writer.EndBlock(mark);
  // Writing a block in one call and writing it between BeginBlock and EndBlock must give the same
  // bytes.
  EXPECT_EQ(Written([&](net::NetworkWriter& w) { w.WriteBlock(content); }), Bytes(writer.data().begin(), writer.data().end()));
  net::NetworkReader reader(writer.data());
  // The block comes back as a span and not as a copy, so the bytes it views must outlive its use.
  std::optional<std::span<const std::uint8_t>> block;
  ASSERT_TRUE(reader.ReadBlock(block));
  ASSERT_TRUE(block.has_value());
  EXPECT_EQ(Bytes(block->begin(), block->end()), content);

  const Bytes missing{0x00};
  net::NetworkReader missingReader(missing);
  EXPECT_TRUE(missingReader.ReadBlock(block));
  EXPECT_FALSE(block.has_value());

  // 0x05 announces four bytes, but only two follow.
  const Bytes beyond{0x05, 0x01, 0x02};
  net::NetworkReader beyondReader(beyond);
  EXPECT_FALSE(beyondReader.ReadBlock(block));
  EXPECT_EQ(beyondReader.error(), net::ReadError::ImpossibleLength);
}

TEST(CodecTest, DateTimesTravelAsOleDatesToTheMillisecond) {
  using namespace std::chrono;
  const auto at = [](int y, unsigned m, unsigned d, int h, int min, int s, int ms) {
    return system_clock::time_point(sys_days(year(y) / month(m) / day(d)) + hours(h) + minutes(min) + seconds(s) + milliseconds(ms));
  };
  EXPECT_EQ(net::OleDate::FromDateTime(at(1899, 12, 30, 0, 0, 0, 0)), 0.0);
  // Noon on 31 December is one and a half days after the zero date, midnight on 30 December 1899.
  EXPECT_EQ(net::OleDate::FromDateTime(at(1899, 12, 31, 12, 0, 0, 0)), 1.5);
  // Before the epoch the integer part counts back while the fraction runs forward.
  EXPECT_EQ(net::OleDate::FromDateTime(at(1899, 12, 29, 6, 0, 0, 0)), -1.25);
  // One whole day back gives 29 December, and a quarter day forward from its midnight gives 06:00.
  // Plain subtraction of 1.25 days would wrongly give 18:00 on the 28th.
  EXPECT_EQ(*net::OleDate::ToDateTime(-1.25), at(1899, 12, 29, 6, 0, 0, 0));
  // Sub-millisecond parts are dropped; millisecond times come back exactly.
  const auto precise = at(2031, 7, 4, 23, 59, 58, 123);
  // The extra 999 microseconds must not round 123 ms up to 124.
  EXPECT_EQ(RoundTrip(precise + microseconds(999)), precise);
  EXPECT_EQ(RoundTrip(at(1970, 1, 1, 0, 0, 0, 1)), at(1970, 1, 1, 0, 0, 0, 1));
  // Doubles outside the date range, or NaN, fail the read.
  for (double bad : {std::numeric_limits<double>::quiet_NaN(), 2958466.0, -657435.0, 1e300}) {
    // The value is written as a bare double, so it is the date read that has to check the range.
    // 2958466 would be the day after 31 December 9999.
    const Bytes bytes = Written([bad](net::NetworkWriter& w) { w.WriteDouble(bad); });
    net::NetworkReader reader(bytes);
    system_clock::time_point value;
    EXPECT_FALSE(net::Read(reader, value)) << bad;
    EXPECT_EQ(reader.error(), net::ReadError::InvalidValue);
  }
}

TEST(CodecTest, GuidsParseTheirTextFormsAndPrintTheStandardOne) {
  const auto guid = net::Guid::Parse("0F8FAD5B-D9CB-469F-A165-70867728950E");
  ASSERT_TRUE(guid.has_value());
  EXPECT_EQ(guid->ToString(), "0f8fad5b-d9cb-469f-a165-70867728950e");
  // Braces are optional, and so are the dashes in the next form; both give the same value as the
  // upper case text above.
  EXPECT_EQ(net::Guid::Parse("{0f8fad5b-d9cb-469f-a165-70867728950e}"), guid);
  EXPECT_EQ(net::Guid::Parse("0f8fad5bd9cb469fa16570867728950e"), guid);
  // In turn: no text, one digit short, a wrong separator, and a letter that is not a hexadecimal
  // digit.
  for (const char* bad : {"", "0f8fad5b-d9cb-469f-a165-70867728950", "0f8fad5b_d9cb-469f-a165-70867728950e", "0f8fad5b-d9cb-469f-a165-70867728950g"}) {
    EXPECT_FALSE(net::Guid::Parse(bad).has_value()) << bad;
  }
  EXPECT_TRUE(net::Guid().IsEmpty());

  engine::Runtime runtime;
  engine::Random::Seed(7);
  const net::Guid first = net::Guid::NewGuid();
  EXPECT_NE(first, net::Guid::NewGuid());
  // Index 14 is the first digit of the third group, which holds the version; 4 marks a randomly
  // generated GUID.
  EXPECT_EQ(first.ToString()[14], '4');
}

TEST(CodecTest, TheStableHashTakesTheLowByteOfEachUtf16CodeUnit) {
  // "Й" is U+0419: one code unit whose low byte is 0x19; U+1F0A1 is two surrogate code units.
  const auto byHand = [](std::initializer_list<std::uint32_t> units) {
    std::uint32_t hash = net::StableHash::kOffsetBasis;
    // Each unit is cut to its low byte, mixed in by XOR and then multiplied; the unsigned product
    // wraps modulo 2^32.
    for (std::uint32_t unit : units) hash = (hash ^ (unit & 0xFF)) * net::StableHash::kPrime;
    return hash;
  };
  // The static_assert makes sure the hash can be computed at compile time, as constant message ids
  // require.
  static_assert(net::StableHash::Of("") == net::StableHash::kOffsetBasis);
  EXPECT_EQ(net::StableHash::Of("aЙ"), byHand({'a', 0x19}));
  // The two surrogates contribute only 0x3C and 0xA1.
  EXPECT_EQ(net::StableHash::Of("\xF0\x9F\x82\xA1"), byHand({0xD83C, 0xDCA1}));
}

}  // namespace
