#pragma once

#include <map>
#include <ostream>
#include <string>

#include "FirebaseClient/FirebaseObjects.h"

// One stored match as the operator reads it: a heading with the match, its table, mode and
// times; each player by nickname with his starting balance, cards and hand; then every
// recorded action in order, by name, with its amount and the player's balance after it.
class MatchReport {
 public:
  MatchReport() = delete;

  // `nicknames`: user id to nickname (an empty or missing nickname shows the user id).
  static void Write(const MatchHistory& match, const std::map<std::string, std::string>& nicknames, std::ostream& out);
  // An action's words: "raise 20", "fell", "win 95".
  static std::string ActionText(const MatchHistoryEntry& entry);
};
