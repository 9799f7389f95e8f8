#pragma once

#include <optional>
#include <string>

#include "Core/CardsEnum.h"
#include "FirebaseClient/FirebaseObjects.h"

// How the history screen shows a stored match entry: the texts of the players' actions, what an
// action does to the player's running balance, and the Ukrainian card names.
class MatchHistoryFormatterHelper {
 public:
  MatchHistoryFormatterHelper() = delete;

  // The text of a player action (codes above 50) with the entry's value in it; nothing for a
  // system entry, for the dark match and dark check, and for an unknown code.
  static std::optional<std::string> GetFormattedString(const MatchHistoryEntry& entry);
  // The balance after the entry: stakes take their value off, a win adds it, anything else
  // leaves the balance as it was. Kept within the int range.
  static int ProcessBalance(const MatchHistoryEntry& entry, int currentValue);
  // "Туз піки" ... "Король бубна" for the cards 1 to 52; the empty text for anything else.
  static std::string GetCardName(CardsEnum card);
};
