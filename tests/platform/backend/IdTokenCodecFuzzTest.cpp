// Random and mutated texts through the token codec: every text gets a verdict (the sanitizers
// catch undefined behaviour on the way), and only an untouched head with its signature verifies.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "backend/Base64.h"
#include "backend/IdTokenCodec.h"

namespace {

using namespace backend;

constexpr char kAlphabet[] = "AZaz09-_+/=.\0\x7f\xc3\xa9 {}\":,";

char RandomChar(std::mt19937& random) {
  // About a quarter of the characters can be any byte; the others come from the alphabet.
  if (random() % 4 == 0) return static_cast<char>(random() % 256);
  // The alphabet holds a zero byte, so its length comes from sizeof, less the closing zero; strlen
  // would stop early.
  return kAlphabet[random() % (sizeof kAlphabet - 1)];
}

std::string RandomText(std::mt19937& random) {
  // The length runs from 0 to 79, so empty texts occur too.
  std::string text(random() % 80, '\0');
  for (char& c : text) c = RandomChar(random);
  return text;
}

std::string Encoded(const std::string& text) {
  return Base64::Encode(reinterpret_cast<const unsigned char*>(text.data()), text.size(), Base64::Alphabet::UrlNoPadding);
}

std::string Mutated(std::string token, std::mt19937& random) {
  const int edits = 1 + static_cast<int>(random() % 3);
  for (int i = 0; i < edits; ++i) {
    // An earlier edit may have emptied the token. Position 0 avoids a division by zero and is
    // still valid for insert and resize; replacing and erasing need their own guard.
    const std::size_t at = token.empty() ? 0 : random() % token.size();
    switch (random() % 7) {
      case 0: if (!token.empty()) token[at] = RandomChar(random); break;
      case 1: if (!token.empty()) token.erase(at, 1); break;
      case 2: token.insert(at, 1, RandomChar(random)); break;
      // The position is below the size, so this drops at least the last character of a token that
      // is not empty.
      case 3: token.resize(at); break;
      case 4: token.insert(at, 1, '.'); break;
      // Without a dot, find gives npos, npos + 1 wraps to 0, and the token becomes empty.
      case 5: token = token.substr(0, token.find('.') + 1); break;  // an empty signature
      // Puts a random head before the old signature. Without a dot, min picks the size, so substr
      // gives an empty text instead of throwing.
      case 6: token = Encoded(RandomText(random)) + token.substr(std::min(token.size(), token.find('.'))); break;
    }
  }
  return token;
}

TEST(IdTokenCodecFuzzTest, EveryTextGetsAVerdictAndOnlyTheSignedHeadVerifies) {
  const SigningKey key = IdTokenCodec::NewKey();
  const TokenClaims claims{"user-1", "u@example.test", 1'700'000'000, 1'700'003'600, key.keyId};
  const std::string token = IdTokenCodec::Sign(claims, key);
  const std::string head = token.substr(0, token.find('.'));
  ASSERT_TRUE(IdTokenCodec::HasValidSignature(token, key.publicKey));
  ASSERT_TRUE(IdTokenCodec::ReadClaims(token).ok());

  // The fixed seed gives the same texts on every run, so a failure can be repeated.
  std::mt19937 random(20240611);
  int verified = 0;
  for (int i = 0; i < 12000; ++i) {
    // Every third text is random, 4000 of the 12000; the other 8000 are edits of the signed token.
    const std::string text = i % 3 == 0 ? RandomText(random) : Mutated(token, random);
    const auto read = IdTokenCodec::ReadClaims(text);
    if (read.ok()) {
      // Claims come only from a token's shape: one dot between two non-empty parts.
      const std::size_t dot = text.find('.');
      ASSERT_NE(dot, std::string::npos) << text;
      EXPECT_EQ(text.find('.', dot + 1), std::string::npos) << text;
      EXPECT_GT(dot, 0u) << text;
      EXPECT_LT(dot + 1, text.size()) << text;
    }
    if (IdTokenCodec::HasValidSignature(text, key.publicKey)) {
      // An edited text may still verify, for example when a character was replaced by itself, so
      // the check is on the head and not on the count.
      ++verified;
      EXPECT_EQ(text.substr(0, text.find('.')), head) << text;
    }
    // A key of the wrong size is a verdict too.
    EXPECT_FALSE(IdTokenCodec::HasValidSignature(text, {}));
  }
  // Catches a check that accepts everything.
  EXPECT_LT(verified, 12000);
}

TEST(IdTokenCodecFuzzTest, EmptyPartsAreMalformed) {
  // The last text is a single zero byte, which is not the same as the empty one before it.
  for (const std::string& text : std::vector<std::string>{".", "..", "a.", ".a", "e30.", ".e30", "e30..e30", "", std::string(1, '\0')}) {
    EXPECT_FALSE(IdTokenCodec::ReadClaims(text).ok()) << text;
    EXPECT_FALSE(IdTokenCodec::HasValidSignature(text, IdTokenCodec::NewKey().publicKey)) << text;
  }
  // Decoding an empty text is a failure, not a success with zero bytes.
  EXPECT_FALSE(Base64::Decode("", Base64::Alphabet::Standard));
  EXPECT_FALSE(Base64::Decode("", Base64::Alphabet::UrlNoPadding));
}

}  // namespace
