#pragma once

#include <cstdint>
#include <string>

#include "Networking/ChipPlace.h"

class TablePlayer;

// The one writer of a table's money. A chip the table holds is in exactly one place: a
// player's balance or balance to add, or a place of the game (a dealt player's stake, a pot,
// a bank). Chips come onto the table from an account only by Credit and leave it only by Debit
// (to an account, or as commission); every other write is a Move between two places, which
// leaves the total as it is. The ledger keeps that total; the table counts its places at every
// money commit and Check says whether the two agree. A buy-in in flight (debited or not, its
// answer not yet back) is on no place: it is counted apart until it is credited or dropped.
// A write that would take an int place past an int is refused whole (nothing written, the
// total unchanged) and logged as an error; the write says whether it was made, and a caller
// whose next step hangs on it (an account's debit to credit, a game move to record) handles
// the refusal as its own.
class TableChips {
 public:
  static ChipPlace BalanceOf(TablePlayer& player);
  static ChipPlace BalanceToAddOf(TablePlayer& player);

  // Each is true when written, false when refused.
  [[nodiscard]] bool Credit(const ChipPlace& to, std::int64_t amount);
  [[nodiscard]] bool Debit(const ChipPlace& from, std::int64_t amount);
  [[nodiscard]] bool Move(const ChipPlace& from, const ChipPlace& to, std::int64_t amount);
  // Moves all `from` holds into a 64-bit record (a pot): emptying a place and adding an int to
  // such a record always hold, so this is never refused.
  void Gather(const ChipPlace& from, std::int64_t& pot);

  // A buy-in asked for the player: it is his `pendingBuyIn` until answered.
  void BuyInAsked(TablePlayer& player, int amount);
  // Its answer came (or his money went back before it did): he waits for none any more. The
  // chips, when debited, are then credited or sent back by the caller.
  void BuyInAnswered(TablePlayer* player, int amount);
  void ForgetBuyIn(TablePlayer& player);

  // What came onto the table less what left it: the chips its places hold.
  std::int64_t total() const { return total_; }
  std::int64_t inFlight() const { return inFlight_; }
  // Whether `counted`, what the places hold, equals the total; logs the difference when not.
  bool Check(std::int64_t counted, const std::string& tableId) const;

 private:
  std::int64_t total_ = 0;
  std::int64_t inFlight_ = 0;
};
