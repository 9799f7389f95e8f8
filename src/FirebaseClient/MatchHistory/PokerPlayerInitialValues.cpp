/*
 * Collects one player's starting values from a match's history and writes them as text.
 * FetchFromHistory scans the whole history, since it takes the last balance and hand value but the
 * first three cards. The result is a set of plain values that FormatText can use without the
 * history.
 */
#include "FirebaseClient/MatchHistory/PokerPlayerInitialValues.h"

#include <cstdint>
#include <cstdlib>

#include "Core/NumberCulture.h"
#include "FirebaseClient/MatchHistory/MatchHistoryFormatterHelper.h"

namespace {

// A number of tenths with at most one decimal: the integer itself when the tenth is 0.
std::string TenthsText(int tenths) {
  const std::int64_t value = tenths;
  // Taken in 64 bits, where the magnitude of the lowest int still fits.
  const std::int64_t magnitude = std::llabs(value);
  // The sign is written apart because the whole part can be 0 and would lose it: -5 gives "-0" and
  // then the tenth 5.
  std::string text = (value < 0 ? "-" : "") + std::to_string(magnitude / 10);
  if (magnitude % 10 != 0) text += NumberCulture::Current().DecimalSeparator() + std::to_string(magnitude % 10);
  return text;
}

}  // namespace

PokerPlayerInitialValues PokerPlayerInitialValues::FetchFromHistory(const MatchHistory& matchHistory, int playerIndex) {
  PokerPlayerInitialValues values;
  int cardsSeen = 0;
  for (const MatchHistoryEntry& entry : matchHistory.history) {
    if (!IsSpecial(entry.action) || entry.userIndex != playerIndex) continue;
    switch (entry.action) {
      case MatchActionEnum::BalanceValue: values.balance = entry.value; break;
      case MatchActionEnum::HandValue: values.handValue = entry.value; break;
      case MatchActionEnum::CardValue: {
        // Only the low byte names the card: 300 & 0xFF is 44.
        const auto card = static_cast<CardsEnum>(static_cast<std::uint8_t>(entry.value & 0xFF));
        if (cardsSeen == 0) values.card1 = card;
        else if (cardsSeen == 1) values.card2 = card;
        else if (cardsSeen == 2) values.card3 = card;
        // Counted past three as well, so a fourth card replaces none of the first three.
        ++cardsSeen;
        break;
      }
      default: break;
    }
  }
  return values;
}

std::string PokerPlayerInitialValues::FormatText() const {
  return "Початковий баланс: " + std::to_string(balance) + "\nКарти:\n" + MatchHistoryFormatterHelper::GetCardName(card1) + ",\n" +
         MatchHistoryFormatterHelper::GetCardName(card2) + ",\n" + MatchHistoryFormatterHelper::GetCardName(card3) +
         "\nЗначення руки: " + HandValueText();
}

std::string PokerPlayerInitialValues::HandValueText() const { return TenthsText(handValue); }
