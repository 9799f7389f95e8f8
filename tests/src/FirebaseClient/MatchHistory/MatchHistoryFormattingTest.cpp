/*
 * Checks how match history entries turn into Ukrainian text, how they move a running balance, and
 * how one player's starting values are picked out of a history. Everything under test is plain
 * functions and values, so no engine or scene is set up. The Entry helper builds the input from
 * raw numbers, and the expected strings are compared in full or by the part after the last label.
 */
#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>

#include "Core/NumberCulture.h"
#include "FirebaseClient/MatchHistory/MatchHistoryFormatterHelper.h"
#include "FirebaseClient/MatchHistory/PokerPlayerInitialValues.h"

namespace {

// The action is a raw number so that the tests can also pass codes that yield no text.
MatchHistoryEntry Entry(int code, int value, std::uint8_t userIndex = 0) {
  return MatchHistoryEntry{userIndex, static_cast<MatchActionEnum>(code), value};
}

TEST(MatchHistoryFormatterHelperTest, EveryCodeHasItsTextAndBalanceEffect) {
  const struct {
    int code;
    std::optional<std::string> text;
    int balanceAfter;  // from 100, value 7
  } cases[] = {
      {51, "Ставка анте: 7", 93},   {52, "Ставка анте (All-In): 7", 93}, {53, "Роздача карт", 100}, {54, "Перегляд карт", 100},
      {55, "Впав", 100},            {56, "Підняв в темну: 7", 93},       {57, "Підняв: 7", 93},      {58, "Зрівняв", 93},
      {59, "All-In: 7", 93},        {60, "Виграш: 7", 107},              {61, std::nullopt, 100},    {62, std::nullopt, 100},
      {63, std::nullopt, 100},      {1, std::nullopt, 100},              {2, std::nullopt, 100},     {4, std::nullopt, 100},
      {0, std::nullopt, 100},       {255, std::nullopt, 100},
  };
  // Each code runs with value 7 on a balance of 100: bets leave 93, a win leaves 107, the rest
  // leave 100. Code 58 shows no amount in its text but still takes the 7.
  for (const auto& c : cases) {
    EXPECT_EQ(MatchHistoryFormatterHelper::GetFormattedString(Entry(c.code, 7)), c.text) << c.code;
    EXPECT_EQ(MatchHistoryFormatterHelper::ProcessBalance(Entry(c.code, 7), 100), c.balanceAfter) << c.code;
  }
  // Running balances never wrap.
  EXPECT_EQ(MatchHistoryFormatterHelper::ProcessBalance(Entry(57, INT_MAX), -10), INT_MIN);
  // 10 + INT_MAX does not fit an int, so the result stays at the upper limit, as the bet above
  // stays at the lower one.
  EXPECT_EQ(MatchHistoryFormatterHelper::ProcessBalance(Entry(60, INT_MAX), 10), INT_MAX);
}

TEST(MatchHistoryFormatterHelperTest, CardNamesCoverTheDeckAndNothingElse) {
  // Cards are numbered 13 to a suit, starting at 1 with the ace: 18 is 13 + 5, the five of the
  // second suit, and 35 is 26 + 9, the nine of the third.
  EXPECT_EQ(MatchHistoryFormatterHelper::GetCardName(static_cast<CardsEnum>(1)), "Туз піки");
  EXPECT_EQ(MatchHistoryFormatterHelper::GetCardName(static_cast<CardsEnum>(7)), "Сім піки");
  EXPECT_EQ(MatchHistoryFormatterHelper::GetCardName(static_cast<CardsEnum>(18)), "П'ять чирви");
  EXPECT_EQ(MatchHistoryFormatterHelper::GetCardName(static_cast<CardsEnum>(35)), "Дев'ять треф");
  EXPECT_EQ(MatchHistoryFormatterHelper::GetCardName(static_cast<CardsEnum>(52)), "Король бубна");
  EXPECT_EQ(MatchHistoryFormatterHelper::GetCardName(CardsEnum::None), "");
  EXPECT_EQ(MatchHistoryFormatterHelper::GetCardName(static_cast<CardsEnum>(53)), "");
}

TEST(PokerPlayerInitialValuesTest, TakesThePlayersOwnSystemEntries) {
  MatchHistory match;
  match.history = {Entry(1, 300, 0), Entry(1, 500, 0), Entry(1, 900, 1), Entry(2, 1, 0),  Entry(2, 52, 1), Entry(51, 10, 0),
                   Entry(2, 0x107, 0), Entry(3, 120, 0), Entry(3, 235, 0), Entry(2, 13, 0), Entry(2, 40, 0), Entry(4, 777, 0)};
  // For player 0 the later balance 500 replaces 300, while 900 and card 52 belong to player 1.
  // Cards fill the three places in order of appearance, so the fourth one, 40, is dropped.
  const auto values = PokerPlayerInitialValues::FetchFromHistory(match, 0);
  EXPECT_EQ(values.balance, 500);
  EXPECT_EQ(values.card1, static_cast<CardsEnum>(1));
  EXPECT_EQ(values.card2, static_cast<CardsEnum>(7));  // the value's low byte
  EXPECT_EQ(values.card3, static_cast<CardsEnum>(13));
  EXPECT_EQ(values.handValue, 235);
  EXPECT_EQ(values.FormatText(), "Початковий баланс: 500\nКарти:\nТуз піки,\nСім піки,\nКороль піки\nЗначення руки: 23.5");

  // Player 2 has no entries, so the numbers are 0 and the card names empty, but the separators
  // stay.
  const auto absent = PokerPlayerInitialValues::FetchFromHistory(match, 2);
  EXPECT_EQ(absent.FormatText(), "Початковий баланс: 0\nКарти:\n,\n,\n\nЗначення руки: 0");
}

TEST(PokerPlayerInitialValuesTest, HandValueHasAtMostOneDecimalInTheCulturesSeparator) {
  PokerPlayerInitialValues values;
  const struct {
    int handValue;
    const char* dot;
    const char* comma;
  } cases[] = {{235, "23.5", "23,5"}, {230, "23", "23"}, {5, "0.5", "0,5"}, {0, "0", "0"}, {-5, "-0.5", "-0,5"}};
  for (const auto& c : cases) {
    // Hand values are in tenths. For -5 the whole part is 0, so the sign has to be kept separately
    // from it.
    values.handValue = c.handValue;
    const std::string text = values.FormatText();
    EXPECT_EQ(text.substr(text.rfind(": ") + 2), c.dot) << c.handValue;
    // The comma applies until the end of this loop pass; the next pass expects the dot again.
    NumberCulture::Scope comma(NumberCulture(","));
    const std::string commaText = values.FormatText();
    EXPECT_EQ(commaText.substr(commaText.rfind(": ") + 2), c.comma) << c.handValue;
  }
}

}  // namespace
