/*
 * Works out how far each escrow must move to match the held chips: recorded 100 and held 150 gives
 * a change of +50.
 */
#include "Networking/TableEscrow.h"

#include <utility>

TableMoneyCommit TableEscrow::TakeCommit(const Holdings& held) {
  TableMoneyCommit commit = std::move(pending_);
  pending_ = TableMoneyCommit{};
  pending_.tableId = commit.tableId;
  for (const auto& [userId, amount] : held) {
    // Indexing inserts 0 for a user not seen before, and the second loop relies on that entry to
    // record his amount.
    const std::int64_t change = amount - recorded_[userId];
    if (change != 0) commit.escrowChanges[userId] = change;
  }
  for (auto& [userId, amount] : recorded_) {
    if (!held.contains(userId) && amount != 0) commit.escrowChanges[userId] = -amount;
    amount = held.contains(userId) ? held.at(userId) : 0;
  }
  return commit;
}
