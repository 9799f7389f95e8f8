/*
 * Turns stored match entries into Ukrainian text and into changes of a running balance, keeping no
 * state between calls. Text and balance come from separate switches over the same action codes, so
 * a new action that moves money needs a case in both. A caller that follows a balance passes each
 * result of ProcessBalance back in as the next currentValue, in the order of the entries.
 */
#include "FirebaseClient/MatchHistory/MatchHistoryFormatterHelper.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

namespace {

// Ordered by rank within a suit, ace first; GetCardName indexes it by position, so the order must
// not change.
constexpr std::array<const char*, 13> kRankNames{"Туз",    "Два",    "Три",     "Чотири", "П'ять", "Шість",  "Сім",
                                                 "Вісім", "Дев'ять", "Десять", "Валет", "Дама",  "Король"};
constexpr std::array<const char*, 4> kSuitNames{"піки", "чирви", "треф", "бубна"};

int ClampToInt(std::int64_t value) {
  return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace

std::optional<std::string> MatchHistoryFormatterHelper::GetFormattedString(const MatchHistoryEntry& entry) {
  if (!IsPlayerAction(entry.action)) return std::nullopt;
  const std::string value = std::to_string(entry.value);
  switch (entry.action) {
    case MatchActionEnum::PokerAnteBank: return "Ставка анте: " + value;
    case MatchActionEnum::PokerAnteBankAllIn: return "Ставка анте (All-In): " + value;
    case MatchActionEnum::PokerCardsAreGiven: return "Роздача карт";
    case MatchActionEnum::PokerViewedCards: return "Перегляд карт";
    case MatchActionEnum::PokerFall: return "Впав";
    case MatchActionEnum::PokerDarkRaise: return "Підняв в темну: " + value;
    case MatchActionEnum::PokerRaise: return "Підняв: " + value;
    // The amount is left out of this text although ProcessBalance takes it off.
    case MatchActionEnum::PokerMatch: return "Зрівняв";
    case MatchActionEnum::PokerAllIn: return "All-In: " + value;
    case MatchActionEnum::PokerWin: return "Виграш: " + value;
    default: return std::nullopt;
  }
}

int MatchHistoryFormatterHelper::ProcessBalance(const MatchHistoryEntry& entry, int currentValue) {
  switch (entry.action) {
    case MatchActionEnum::PokerAnteBank:
    case MatchActionEnum::PokerAnteBankAllIn:
    case MatchActionEnum::PokerDarkRaise:
    case MatchActionEnum::PokerRaise:
    case MatchActionEnum::PokerMatch:
    // Widened to 64 bits first, since int arithmetic could overflow before the clamp sees the
    // result.
    case MatchActionEnum::PokerAllIn: return ClampToInt(std::int64_t{currentValue} - entry.value);
    case MatchActionEnum::PokerWin: return ClampToInt(std::int64_t{currentValue} + entry.value);
    default: return currentValue;
  }
}

std::string MatchHistoryFormatterHelper::GetCardName(CardsEnum card) {
  const int code = static_cast<int>(card);
  if (code < 1 || code > 52) return {};
  // Cards run suit by suit, 13 to each: code 15 gives rank 14 % 13 = 1 and suit 14 / 13 = 1, so
  // "Два чирви".
  return std::string(kRankNames[static_cast<std::size_t>((code - 1) % 13)]) + " " + kSuitNames[static_cast<std::size_t>((code - 1) / 13)];
}
