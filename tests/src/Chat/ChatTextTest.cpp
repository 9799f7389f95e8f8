/*
 * Checks how chat text is measured, cut, shortened and tested for blankness, with lengths in
 * UTF-16 units although the strings are UTF-8.
 */
#include <gtest/gtest.h>

#include <string>

#include "Chat/ChatText.h"

namespace {

std::string Repeat(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

const std::string kSmile = "\U0001F600";  // two UTF-16 units

TEST(ChatTextTest, LengthsCountUtf16Units) {
  EXPECT_EQ(ChatText::Utf16Length(""), 0u);
  EXPECT_EQ(ChatText::Utf16Length("Hi"), 2u);
  EXPECT_EQ(ChatText::Utf16Length("Привіт"), 6u);
  EXPECT_EQ(ChatText::Utf16Length("ok" + kSmile), 4u);
}

TEST(ChatTextTest, ACutNeverLeavesHalfACharacter) {
  struct Case {
    std::string text;
    std::size_t units;
    std::string kept;
  };
  // A "ї" is one unit, so 126 letters and the emoji make 126 + 2 = 128 and just fit.
  const Case cases[] = {
      {Repeat("ї", 129), 128, Repeat("ї", 128)},
      {Repeat("ї", 128), 128, Repeat("ї", 128)},
      // The emoji would end on unit 129: it goes whole, and no lone high surrogate stays.
      {Repeat("ї", 127) + kSmile, 128, Repeat("ї", 127)},
      {Repeat("ї", 126) + kSmile, 128, Repeat("ї", 126) + kSmile},
      {"abc", 0, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ChatText::CutToUnits(c.text, c.units), c.kept) << c.text;
}

TEST(ChatTextTest, ABubbleShowsTwentyUnitsAndAnEllipsis) {
  // The 20 units do not include the ellipsis, and a text of exactly 20 gets none.
  EXPECT_EQ(ChatText::Abbreviate(Repeat("я", 25), 20), Repeat("я", 20) + "...");
  EXPECT_EQ(ChatText::Abbreviate(Repeat("я", 20), 20), Repeat("я", 20));
  // 19 + 2 = 21 units: a cut at 20 would split the emoji, so it goes whole and 19 letters stay.
  EXPECT_EQ(ChatText::Abbreviate(Repeat("a", 19) + kSmile, 20), Repeat("a", 19) + "...");
}

TEST(ChatTextTest, BlankMeansEmptyOrWhiteSpaceOnly) {
  for (const std::string blank : {"", " ", "\t\n\r ", "\u00A0\u3000\u2009"}) EXPECT_TRUE(ChatText::IsBlank(blank)) << blank;
  // The zero-width space counts as content, unlike the wide and narrow spaces above.
  for (const std::string& text : {std::string("."), std::string("  a "), kSmile, std::string("\u200B")}) EXPECT_FALSE(ChatText::IsBlank(text)) << text;
}

}  // namespace
