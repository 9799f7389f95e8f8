/*
 * Fixes the rules of the value layer: what survives encoding, what is refused, how values compare
 * and which paths are valid. The codec tests send maps through Encode and Decode, the comparison
 * test walks a list in ascending order, and the path test adds good and bad segments to a valid
 * path. Bad input is expected to come back as an error result, not as an exception.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "backend/ResourcePath.h"
#include "backend/ValueCodec.h"

namespace {

using backend::Array;
using backend::ErrorCode;
using backend::Map;
using backend::ResourcePath;
using backend::Timestamp;
using backend::Value;
using backend::ValueCodec;

TEST(ValueCodecTest, EveryKindOfValueSurvivesTheStoredForm) {
  const Map fields{{"null", nullptr},
                   {"flag", true},
                   {"big", Value(static_cast<long long>(INT64_MAX))},
                   {"negative", -7},
                   {"ratio", 0.1},
                   {"whole double", 2.0},
                   {"text", "Сека \"36\""},
                   {"moment", Timestamp::FromMicros(1'700'000'000'123'457)},
                   {"list", Array{1, "two", Array{3}}},
                   {"map", Map{{"$t", 5}, {"$$x", "kept"}, {"inner", Map{{"a", 1}}}}}};
  auto encoded = ValueCodec::Encode(fields);
  ASSERT_TRUE(encoded.ok());
  auto decoded = ValueCodec::Decode(encoded.value());
  ASSERT_TRUE(decoded.ok());
  // Equality alone is not enough, because an integer equals a double of the same value; the checks
  // below therefore look at the types too.
  EXPECT_EQ(decoded.value(), fields);
  // A stored map whose key looks like the timestamp marker stays a map; a double stays a double.
  EXPECT_EQ(decoded.value().at("map").asMap().at("$t").type(), Value::Type::Integer);
  EXPECT_EQ(decoded.value().at("moment").type(), Value::Type::Timestamp);
  EXPECT_EQ(decoded.value().at("moment").asTimestamp().micros(), 1'700'000'000'123'457);
  EXPECT_EQ(decoded.value().at("whole double").type(), Value::Type::Double);
}

TEST(ValueCodecTest, RefusesWhatTheStoreCannotKeep) {
  // The byte C3 opens a two-byte UTF-8 sequence, but 28 is not a continuation byte.
  const std::string badUtf8 = "\xC3\x28";
  for (const Map& fields : {Map{{"", 1}}, Map{{"x", badUtf8}}, Map{{badUtf8, 1}}, Map{{"x", std::nan("")}}, Map{{"x", INFINITY}},
                            Map{{"x", std::string(ValueCodec::kMaxEncodedBytes + 1, 'a')}}}) {
    auto encoded = ValueCodec::Encode(fields);
    ASSERT_FALSE(encoded.ok());
    EXPECT_EQ(encoded.error().code, ErrorCode::InvalidArgument);
  }
  Value deep = 1;
  // Wraps the number in one array more than the permitted depth.
  for (int i = 0; i < ValueCodec::kMaxDepth + 1; ++i) deep = Array{deep};
  EXPECT_FALSE(ValueCodec::Encode(Map{{"deep", deep}}).ok());
  EXPECT_FALSE(ValueCodec::Decode("not json").ok());
}

TEST(ValueCodecTest, NumbersCompareByValueAndKindsInAFixedOrder) {
  EXPECT_EQ(Value(1), Value(1.0));
  EXPECT_NE(Value(1), Value("1"));
  EXPECT_NE(Value(true), Value(1));
  // The integer is 2^53 + 1, which a double cannot hold. Converted to double it would round to the
  // other operand and the two would compare as equal.
  EXPECT_GT(backend::CompareValues(Value(9007199254740993LL), Value(9007199254740992.0)), 0);
  // Integers and doubles are mixed by value, while the other kinds keep fixed places: null,
  // booleans, numbers, timestamps, text.
  const std::vector<Value> ascending{nullptr, false, true, -5, 2.5, 3, Timestamp::FromMicros(0), "", "a", "б"};
  for (std::size_t i = 0; i + 1 < ascending.size(); ++i) {
    EXPECT_LT(backend::CompareValues(ascending[i], ascending[i + 1]), 0) << i;
  }
  EXPECT_EQ(Value(Timestamp::FromMicros(1'700'000'000'000'001)).ToText(), "2023-11-14T22:13:20.000001Z");
  EXPECT_EQ(Value(42).ToText(), "42");
  EXPECT_EQ(Value(nullptr).ToText(), "");
}

TEST(ResourcePathTest, BadSegmentsMakeAnInvalidPathInsteadOfThrowing) {
  struct Case {
    std::string segment;
    bool valid;
  };
  // The length 3 is given because a string built from the bare literal would stop at the zero byte
  // and become the valid segment "a".
  for (const Case& c : {Case{"tables", true}, Case{"a b", true}, Case{"Сека", true}, Case{"", false}, Case{"a/b", false},
                        Case{std::string("a\0b", 3), false}, Case{".", false}, Case{"..", false},
                        Case{std::string(ResourcePath::kMaxSegmentBytes + 1, 'x'), false}, Case{"\xFF", false}}) {
    const ResourcePath path = ResourcePath().Child("users").Child(c.segment);
    EXPECT_EQ(path.valid(), c.valid) << c.segment;
    if (!c.valid) {
      EXPECT_EQ(path.error()->code, ErrorCode::InvalidArgument);
    }
    // Once invalid, a path stays invalid whatever is appended.
    EXPECT_EQ(path.Child("states").valid(), c.valid);
  }
  const ResourcePath parsed = ResourcePath::Parse("users/u1/states/editable");
  // Four segments alternate between collection and id, so the path ends at a document and its
  // parent is a collection.
  EXPECT_TRUE(parsed.isDocument());
  EXPECT_EQ(parsed.Parent().ToString(), "users/u1/states");
  EXPECT_EQ(parsed.id(), "editable");
  EXPECT_FALSE(ResourcePath::Parse("users//states").valid());
}

}  // namespace
