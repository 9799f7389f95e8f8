#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "Networking/TableBackendWrites.h"
#include "net/Guid.h"

// The chips each user holds at one table: what the table keeps in memory is his, and the backend
// holds the same amount for him in his escrow of the table, so that nothing is lost with the
// table server. This class is the one place that writes those escrows: it gathers the money
// moves of one commit (credits to accounts, commission, games, match records) and, when the
// commit is sent, adds the change of every user's escrow from what it last recorded to what the
// table holds for him now. A buy-in's debit moves chips into an escrow in a commit of its own
// and is recorded when its answer arrives.
class TableEscrow {
 public:
  // What the table holds for each user, as the framework and the game count it.
  using Holdings = std::map<std::string, std::int64_t>;

  void SetTableId(const net::Guid& tableId) { pending_.tableId = tableId; }
  const net::Guid& tableId() const { return pending_.tableId; }

  // The money moves of the commit being gathered.
  TableMoneyCommit& pending() { return pending_; }
  bool HasPendingMoves() const { return !pending_.empty(); }

  // True the first time it is asked for a user: his escrow must be created before his first
  // buy-in.
  bool NeedsOpening(const std::string& userId) { return opened_.insert(userId).second; }
  // A buy-in's debit reached the escrow.
  void RecordDebit(const std::string& userId, std::int64_t amount) { recorded_[userId] += amount; }

  // The commit of the gathered moves and of each escrow's change to `held`; empty when nothing
  // moved. What was gathered is cleared.
  TableMoneyCommit TakeCommit(const Holdings& held);

  // What the escrows hold as far as the table has written them.
  const Holdings& recorded() const { return recorded_; }

 private:
  TableMoneyCommit pending_;
  Holdings recorded_;
  std::set<std::string> opened_;
};
