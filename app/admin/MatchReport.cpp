/*
 * Prints one stored match as plain text for a person to read. Write puts out a heading, then a
 * line for each player, then the recorded actions in their stored order, worded by ActionText. The
 * names and running balances are two vectors in the order of match.players, and an entry's
 * userIndex picks from both. The player lines must come first, because that loop fills in the
 * starting balances which the action loop then carries forward.
 */
#include "MatchReport.h"

#include <vector>

#include "FirebaseClient/MatchHistory/MatchHistoryFormatterHelper.h"
#include "FirebaseClient/MatchHistory/PokerPlayerInitialValues.h"
#include "backend/Timestamp.h"

namespace {

// "2024-05-01 12:00:07Z": to the second, which is what an operator compares.
std::string TimeText(std::chrono::system_clock::time_point time) {
  const std::string iso = backend::Timestamp::FromTimePoint(time).ToIsoString();
  // Characters 0 to 9 are the date and 11 to 18 the time. The separator at index 10 becomes a
  // space, and whatever follows the seconds is dropped. The ISO text must have at least 11
  // characters, or the second substr throws.
  return iso.substr(0, 10) + " " + iso.substr(11, 8) + "Z";
}

std::string WithValue(const char* words, int value) { return std::string(words) + " " + std::to_string(value); }

}  // namespace

std::string MatchReport::ActionText(const MatchHistoryEntry& entry) {
  switch (entry.action) {
    case MatchActionEnum::PokerAnteBank: return WithValue("ante", entry.value);
    case MatchActionEnum::PokerAnteBankAllIn: return WithValue("ante all-in", entry.value);
    case MatchActionEnum::PokerCardsAreGiven: return "cards dealt";
    case MatchActionEnum::PokerViewedCards: return "viewed his cards";
    case MatchActionEnum::PokerFall: return "fell";
    case MatchActionEnum::PokerDarkRaise: return WithValue("dark raise", entry.value);
    case MatchActionEnum::PokerRaise: return WithValue("raise", entry.value);
    case MatchActionEnum::PokerMatch: return WithValue("match", entry.value);
    case MatchActionEnum::PokerAllIn: return WithValue("all-in", entry.value);
    case MatchActionEnum::PokerWin: return WithValue("win", entry.value);
    case MatchActionEnum::PokerDarkMatch: return WithValue("dark match", entry.value);
    case MatchActionEnum::PokerDarkCheck: return "dark check";
    case MatchActionEnum::FinalBalanceValue: return WithValue("final balance", entry.value);
    // An action without words of its own is still shown by its number and value, so no entry is
    // lost from the report.
    default: return "code " + std::to_string(static_cast<int>(entry.action)) + " value " + std::to_string(entry.value);
  }
}

void MatchReport::Write(const MatchHistory& match, const std::map<std::string, std::string>& nicknames, std::ostream& out) {
  out << "match " << match.id << "  table " << match.tableId << "  " << ToString(match.gameMode) << "  " << TimeText(match.startTime)
      << " to " << TimeText(match.endTime) << '\n';
  std::vector<std::string> names;
  for (const std::string& player : match.players) {
    const auto nickname = nicknames.find(player);
    // Exactly one name is added for each player, so an index into match.players is also valid in
    // names.
    names.push_back(nickname == nicknames.end() || nickname->second.empty() ? player : nickname->second);
  }
  std::vector<int> balances;
  for (std::size_t p = 0; p < names.size(); ++p) {
    const auto start = PokerPlayerInitialValues::FetchFromHistory(match, static_cast<int>(p));
    balances.push_back(start.balance);
    std::string cards;
    for (const CardsEnum card : {start.card1, start.card2, start.card3}) {
      const std::string name = MatchHistoryFormatterHelper::GetCardName(card);
      // A card with an empty name is left out, and the comma goes only between names that were
      // added. When all three are empty the line says "not recorded".
      if (!name.empty()) cards += (cards.empty() ? "" : ", ") + name;
    }
    out << "  " << names[p] << " (" << match.players[p] << ") starts with " << start.balance << "; cards "
        << (cards.empty() ? std::string("not recorded") : cards) << "; hand " << start.HandValueText() << '\n';
  }
  for (const MatchHistoryEntry& entry : match.history) {
    // The starting values are above; the other system entries are actions of their own.
    if (entry.action == MatchActionEnum::BalanceValue || entry.action == MatchActionEnum::CardValue ||
        entry.action == MatchActionEnum::HandValue) {
      continue;
    }
    // The bounds check comes before any indexing. An index past the players is shown as "system"
    // when it is 254 and as "a missing player" otherwise, and such an entry touches no balance.
    const bool known = entry.userIndex < names.size();
    const std::string who = known ? names[entry.userIndex] : entry.userIndex == 254 ? "system" : "a missing player";
    out << "  " << who << ": " << ActionText(entry);
    if (known) {
      int& balance = balances[entry.userIndex];
      // The balance is carried from entry to entry. If a player stands at 100 and this returns 80,
      // the line ends with "(balance 80)" and his next entry starts from 80. An unchanged balance
      // is not printed.
      const int after = MatchHistoryFormatterHelper::ProcessBalance(entry, balance);
      if (after != balance) out << " (balance " << after << ")";
      balance = after;
    }
    out << '\n';
  }
}
