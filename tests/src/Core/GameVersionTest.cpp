/*
 * Checks a version made of two unsigned 32-bit parts, server and client, from parsing through
 * printing, ordering and hashing. Nearly all values come from text through the Parse helper, so a
 * parser fault can show up in the other tests as well; the table-driven parse test is the one to
 * look at first. Undefined, which equals 0.0, doubles as the result of a failed parse, so only the
 * returned bool tells a failure from a text that really says 0.0.
 */
#include "Core/GameVersion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <type_traits>
#include <unordered_set>

// With neither a default constructor nor one taking two numbers, the tests obtain versions from
// Undefined, from parsing or by copying.
static_assert(!std::is_default_constructible_v<GameVersion>);
static_assert(!std::is_constructible_v<GameVersion, std::uint32_t, std::uint32_t>);
static_assert(std::is_trivially_copyable_v<GameVersion>);

namespace {

// For texts that are expected to parse. A failure is recorded with the quoted text but does not
// stop the test, so the caller goes on with whatever the parser left in version.
GameVersion Parse(std::string_view text) {
  GameVersion version = GameVersion::Undefined;
  EXPECT_TRUE(GameVersion::TryParseGameVersion(text, version)) << '"' << text << '"';
  return version;
}

// The expected outcome for one text; server and client are compared on failure too, so a row that
// does not parse must hold 0, 0.
struct ParseCase {
  const char* text;
  bool parses;
  std::uint32_t server;
  std::uint32_t client;
};

// Some literals are split in two because a hex escape takes in every hex digit that follows:
// without the gap, \xA0 before 1.2 would read the 1 as part of the escape. The limits come in
// pairs, 4294967295 accepted and 4294967296 refused, for each part.
const ParseCase ParseCases[] = {
    // Known texts and their values.
    {"2.7", true, 2, 7},
    {" 2.7 ", true, 2, 7},
    {"\t 2.7\r\n", true, 2, 7},
    {"2.7.1", false, 0, 0},
    {"2", false, 0, 0},
    {"2.", false, 0, 0},
    {".7", false, 0, 0},
    {"2.x", false, 0, 0},
    {"4294967295.0", true, 4294967295u, 0},
    {"4294967296.0", false, 0, 0},
    {"01.002", true, 1, 2},
    // Our choices for the class library's text rules (see GameVersion.h).
    {"\v\f 1.12 \f\v", true, 1, 12},  // every ASCII white-space character trims
    {"0.4294967295", true, 0, 4294967295u},
    {"0.4294967296", false, 0, 0},
    {"00000000004294967295.1", true, 4294967295u, 1},  // leading zeros do not count toward the limit
    {"99999999999999999999.1", false, 0, 0},
    {"0.0", true, 0, 0},
    {"+2.7", true, 2, 7},  // each part reads as the default integer parse reads it
    {"2.+7", true, 2, 7},
    {"+2.+7", true, 2, 7},
    {"1 . 2", true, 1, 2},
    {"1\t.\n2", true, 1, 2},
    {"-0.1", true, 0, 1},  // a minus sign is allowed before a zero only
    {"1.-00", true, 1, 0},
    {"-1.2", false, 0, 0},
    {"1.-2", false, 0, 0},
    {"+.1", false, 0, 0},
    {"1.+", false, 0, 0},
    {"++1.2", false, 0, 0},
    {"+-1.2", false, 0, 0},
    {"+ 1.2", false, 0, 0},  // no white space between the sign and the digits
    {"1 2.3", false, 0, 0},  // nor among the digits
    {"1.+4294967295", true, 1, 4294967295u},
    {"1.+4294967296", false, 0, 0},
    {"\xC2\xA0" "1.2\xE3\x80\x80", true, 1, 2},  // Unicode white space trims at both ends
    {"\xE2\x80\xA8 2.7 \xC2\x85", true, 2, 7},
    {"1\xC2\xA0.2", false, 0, 0},  // but inside a part only ASCII white space is allowed
    {"1.\xE2\x80\x83" "2", false, 0, 0},
    {"\xE2\x80\x8B" "1.2", false, 0, 0},  // a zero-width space is not white space
    {"\xEF\xBC\x91.2", false, 0, 0},  // nor is a full-width digit a digit
    {"", false, 0, 0},
    {"   ", false, 0, 0},
    {".", false, 0, 0},
    {"..", false, 0, 0},
    {"1..2", false, 0, 0},
    {"1,2", false, 0, 0},
    {"1.2a", false, 0, 0},
    {"a1.2", false, 0, 0},
    {"0x1.2", false, 0, 0},
};

}  // namespace

TEST(GameVersion, UndefinedIsZeroZero) {
  EXPECT_EQ(GameVersion::Undefined.ServerVersion(), 0u);
  EXPECT_EQ(GameVersion::Undefined.ClientVersion(), 0u);
  EXPECT_EQ(GameVersion::Undefined.ToString(), "0.0");
  EXPECT_EQ(Parse("0.0"), GameVersion::Undefined);
}

TEST(GameVersion, ParsesAsTheTableSays) {
  for (const ParseCase& c : ParseCases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    GameVersion version = Parse("9.9");  // a failure must overwrite what was there
    EXPECT_EQ(GameVersion::TryParseGameVersion(c.text, version), c.parses);
    EXPECT_EQ(version.ServerVersion(), c.server);
    EXPECT_EQ(version.ClientVersion(), c.client);
    if (!c.parses) {
      EXPECT_EQ(version, GameVersion::Undefined);
    }
  }
}

TEST(GameVersion, ParsesATextThatIsNotNulTerminated) {
  const std::string text = "3.14159";
  GameVersion version = GameVersion::Undefined;
  // The view ends after "3.14" but the buffer goes on with "159", so a parser that read up to the
  // terminating NUL would give 3.14159 instead.
  ASSERT_TRUE(GameVersion::TryParseGameVersion(std::string_view(text).substr(0, 4), version));
  EXPECT_EQ(version.ToString(), "3.14");
}

TEST(GameVersion, ToStringWritesBothPartsInDecimal) {
  EXPECT_EQ(Parse("1.12").ToString(), "1.12");
  EXPECT_EQ(Parse("01.002").ToString(), "1.2");
  EXPECT_EQ(Parse(" 2.7 ").ToString(), "2.7");
  EXPECT_EQ(Parse("4294967295.4294967295").ToString(), "4294967295.4294967295");
}

TEST(GameVersion, Order) {
  struct OrderCase {
    const char* higher;
    const char* lower;
  };
  // The server part decides first and the client part only breaks ties, each as a whole number:
  // 1.10 is above 1.9 although it would be lower as text or as a decimal fraction. Taken as
  // signed, 2147483648 would turn negative and drop below 1, so the row that sets it against
  // 1.4294967295 would fail.
  const OrderCase cases[] = {
      {"1.10", "1.9"}, {"2.0", "1.99"}, {"3.2", "3.1"}, {"1.5", "0.9"}, {"0.1", "0.0"},
      {"4294967295.0", "2147483648.0"},  // parts compare as unsigned numbers
      {"2147483648.0", "1.4294967295"},  {"1.4294967295", "1.2147483648"},
  };
  for (const OrderCase& c : cases) {
    SCOPED_TRACE(std::string(c.higher) + " vs " + c.lower);
    const GameVersion higher = Parse(c.higher), lower = Parse(c.lower);
    EXPECT_TRUE(higher > lower);
    EXPECT_TRUE(lower < higher);
    EXPECT_FALSE(higher < lower);
    EXPECT_FALSE(lower > higher);
    EXPECT_TRUE(higher != lower);
    EXPECT_FALSE(higher == lower);
  }
  EXPECT_TRUE(Parse("1.9") < Parse("1.10"));

  // Different texts with the same parts: neither may be below the other, or sorted and keyed
  // containers would treat them as two versions.
  const GameVersion three = Parse("3.0");
  const GameVersion threeAgain = Parse("3.00");
  EXPECT_FALSE(three < threeAgain);
  EXPECT_FALSE(three > threeAgain);
  EXPECT_TRUE(three == threeAgain);
  EXPECT_FALSE(three != threeAgain);
}

TEST(GameVersion, UndefinedIsBelowEveryOtherVersion) {
  for (const char* text : {"0.1", "1.0", "4294967295.4294967295"}) {
    EXPECT_TRUE(GameVersion::Undefined < Parse(text)) << text;
    EXPECT_TRUE(Parse(text) > GameVersion::Undefined) << text;
  }
}

TEST(GameVersion, EqualValuesHashAlikeAndDifferentOnesApart) {
  EXPECT_EQ(Parse("1.2").GetHashCode(), Parse("01.02").GetHashCode());
  // The same two numbers swapped, so a hash that merely added or xored the parts would collide
  // here.
  EXPECT_NE(Parse("1.2").GetHashCode(), Parse("2.1").GetHashCode());
  EXPECT_EQ(std::hash<GameVersion>{}(Parse("5.6")), Parse("5.6").GetHashCode());
  // Four entries but three distinct values, since 1.2 and 01.2 are equal; this needs the hash and
  // the equality to agree.
  std::unordered_set<GameVersion> versions = {Parse("1.2"), Parse("01.2"), Parse("2.1"), GameVersion::Undefined};
  EXPECT_EQ(versions.size(), 3u);
  EXPECT_TRUE(versions.contains(Parse("2.01")));
}

TEST(GameVersion, IsAnAssignableValue) {
  GameVersion version = GameVersion::Undefined;
  version = Parse("1.4");
  const GameVersion copy = version;
  EXPECT_EQ(copy, Parse("1.4"));
}
