#include "Networking/TableChips.h"

#include "Logger/Logger.h"
#include "Networking/TablePlayer.h"

ChipPlace TableChips::BalanceOf(TablePlayer& player) { return ChipPlace::Field(player.balance); }

ChipPlace TableChips::BalanceToAddOf(TablePlayer& player) { return ChipPlace::Field(player.balanceToAdd); }

namespace {

// A write that a place cannot hold would make or lose chips in silence: it is refused, whole,
// and named. The callers keep within an int; this is the guard should one of them not, and
// its answer tells that caller to undo or refuse what hangs on the write.
bool Refused(const ChipPlace& place, std::int64_t value, const char* what, std::int64_t amount) {
  if (place.Holds(value)) return false;
  Logger::LogError(std::string("Table chips: ") + what + " of " + std::to_string(amount) + " refused: a place would hold " + std::to_string(value) +
                   ", more than it can");
  return true;
}

}  // namespace

bool TableChips::Credit(const ChipPlace& to, std::int64_t amount) {
  if (Refused(to, to.amount() + amount, "a credit", amount)) return false;
  to.Set(to.amount() + amount);
  total_ += amount;
  return true;
}

bool TableChips::Debit(const ChipPlace& from, std::int64_t amount) {
  if (Refused(from, from.amount() - amount, "a debit", amount)) return false;
  from.Set(from.amount() - amount);
  total_ -= amount;
  return true;
}

bool TableChips::Move(const ChipPlace& from, const ChipPlace& to, std::int64_t amount) {
  if (Refused(to, to.amount() + amount, "a move", amount) || Refused(from, from.amount() - amount, "a move", amount)) return false;
  // The destination first: a view that shows both learns of the stake before the balance.
  to.Set(to.amount() + amount);
  from.Set(from.amount() - amount);
  return true;
}

void TableChips::Gather(const ChipPlace& from, std::int64_t& pot) {
  const std::int64_t amount = from.amount();
  pot += amount;
  from.Set(0);
}

void TableChips::BuyInAsked(TablePlayer& player, int amount) {
  player.pendingBuyIn = amount;
  inFlight_ += amount;
}

void TableChips::BuyInAnswered(TablePlayer* player, int amount) {
  if (player != nullptr) player->pendingBuyIn = 0;
  inFlight_ -= amount;
}

void TableChips::ForgetBuyIn(TablePlayer& player) { player.pendingBuyIn = 0; }

bool TableChips::Check(std::int64_t counted, const std::string& tableId) const {
  if (counted == total_) return true;
  Logger::LogError("Table " + tableId + " holds " + std::to_string(counted) + " chips on its places but its ledger " +
                   std::to_string(total_));
  return false;
}
