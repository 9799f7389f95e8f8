/*
 * Checks how text is wrapped into lines, how a label follows its text and size, and how UTF-8 is
 * counted, cut, repaired and trimmed. The wrapping cases go through one helper whose measurer has
 * round widths, so each break can be worked out by hand. The UTF-8 cases are mostly tables of
 * inputs, several of them malformed, with the exact result expected.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "ui/ApproximateTextMeasurer.h"
#include "ui/Text.h"
#include "ui/TextLayout.h"
#include "ui/Utf8.h"

namespace {

std::vector<std::string> Lines(std::string_view text, float width) {
  std::vector<std::string> out;
  // Every character 10 wide, a space 6 (font size 1000 / 100 keeps the numbers round).
  struct Fixed : ui::TextMeasurer {
    float LineWidth(std::string_view line, int, bool) const override {
      float w = 0;
      // Next moves i past a whole character, so the loop has no step of its own and a two-byte
      // Cyrillic letter adds 10 once.
      for (std::size_t i = 0; i < line.size();) w += ui::Utf8::Next(line, i) == U' ' ? 6 : 10;
      return w;
    }
    float LineHeight(int, bool) const override { return 12; }
  } measurer;
  for (const auto& line : ui::TextLayout::Break(text, measurer, 10, false, width)) out.push_back(line.text);
  return out;
}

TEST(TextLayoutTest, BreaksAtNewlinesWordsAndOverlongWords) {
  // Width 0 turns wrapping off. At 60 the same text, 30 + 6 + 50 = 86 wide, breaks at its space,
  // which ends up in neither line.
  EXPECT_EQ(Lines("два слова", 0), (std::vector<std::string>{"два слова"}));
  EXPECT_EQ(Lines("два слова", 60), (std::vector<std::string>{"два", "слова"}));
  // "a b" is 10 + 6 + 10 = 26, so a line that fills the width exactly still fits.
  EXPECT_EQ(Lines("a b c", 26), (std::vector<std::string>{"a b", "c"}));
  EXPECT_EQ(Lines("абвгдеє", 30), (std::vector<std::string>{"абв", "где", "є"}));
  EXPECT_EQ(Lines("x\r\n\ny", 100), (std::vector<std::string>{"x", "", "y"}));
}

TEST(TextTest, TextIsPlainAndSanitizedAndSizesFollowIt) {
  uitest::UiFixture ui;
  auto& label = ui.Place(ui.root, "Label", {0, 0}, {1000, 50}).AddComponent<ui::Text>();
  label.SetFontSize(10);
  label.SetText("<b>Ставка</b> {0} \x80");
  // Nothing is interpreted: tags and format holes stay, the stray byte becomes U+FFFD.
  EXPECT_EQ(label.text(), "<b>Ставка</b> {0} \uFFFD");
  ASSERT_EQ(label.lines().size(), 1u);
  EXPECT_FLOAT_EQ(label.preferredWidth(), ui::ApproximateTextMeasurer::Shared().LineWidth(label.text(), 10, false));
  // Only the size changes here; the lines must be broken again without a new SetText.
  label.gameObject().transform().SetSizeDelta({60, 50});
  EXPECT_GT(label.lines().size(), 1u);
  EXPECT_FLOAT_EQ(label.preferredHeight(), static_cast<float>(label.lines().size()) * label.lineHeight());
  label.SetText("");
  EXPECT_FLOAT_EQ(label.preferredHeight(), 0);
}

TEST(Utf8Test, CountsAndCutsWholeCharacters) {
  struct Case {
    std::string text;
    std::size_t length;
    std::size_t prefix2Bytes;
  };
  // Two-byte letters make a two-character prefix of 4 bytes, a four-byte emoji and a "z" one of 5.
  // A byte that belongs to no valid sequence counts as one character.
  const Case cases[] = {
      {"abc", 3, 2},
      {"Ґанок", 5, 4},
      {"\xF0\x9F\x98\x80z", 2, 5},
      {"\xE2\x82", 2, 2},          // truncated sequence: each byte counts alone
      {"\xC0\xAF", 2, 2},          // overlong form of '/'
      {"\xED\xA0\x80", 3, 2},      // a surrogate is not a character
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ui::Utf8::Length(c.text), c.length) << c.text;
    EXPECT_EQ(ui::Utf8::Prefix(c.text, 2).size(), c.prefix2Bytes) << c.text;
  }
  EXPECT_EQ(ui::Utf8::Sanitize("\xC0\xAF"), "\uFFFD\uFFFD");
}

TEST(Utf8Test, TrimsUnicodeWhiteSpaceAtBothEndsOnly) {
  struct Case {
    std::string text;
    std::string trimmed;
  };
  // \xC2 is also the first byte of U+00A0 and U+0085, so trimming has to match whole characters,
  // not bytes.
  const Case cases[] = {
      {"", ""},
      {" \t\r\n\v\f", ""},
      {"\u00A0\u2028 a b\u3000\u0085", "a b"},
      {"\u1680\u2000\u200A\u2029\u202F\u205Fx", "x"},
      {"\u200Bx\u200B", "\u200Bx\u200B"},  // a zero-width space is not white space
      {" \xC2 ", "\xC2"},                   // a broken sequence is kept as it is
      {"Ґ \u00A0ґ", "Ґ \u00A0ґ"},
  };
  for (const Case& c : cases) EXPECT_EQ(ui::Utf8::Trim(c.text), c.trimmed) << c.text;
}

}  // namespace
