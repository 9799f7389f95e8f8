/*
 * Puts an audit into one line of text; a read error replaces the figures, since they mean nothing
 * then.
 */
#include "ChipAudit.h"

// A positive difference means missing chips. BROKEN with difference 0 means that the two
// commission figures disagree.
std::string ChipAudit::Describe() const {
  if (!error.empty()) return "could not be read: " + error;
  return std::string(Exact() ? "exact" : "BROKEN") + ": started with " + std::to_string(started) + ", accounts hold " +
         std::to_string(accounts) + ", table commission " + std::to_string(tableCommission) + ", table money held " +
         std::to_string(heldForTables) + " (difference " + std::to_string(started - accounts - tableCommission - heldForTables) +
         "); commission paid by the users " + std::to_string(userCommission);
}
