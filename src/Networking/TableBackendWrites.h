#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "FirebaseClient/FirebaseObjects.h"
#include "net/Guid.h"
#include "tasks/Task.h"

// One atomic change of a table's money and results: an implementation writes all of it in one
// commit or none of it. Chips never appear or vanish in a commit: what it credits to accounts
// and adds to commission totals, together with the changes of the escrows, sums to zero.
struct TableMoneyCommit {
  net::Guid tableId;
  // Chips added to each user's account total.
  std::map<std::string, std::int64_t> accountCredits;
  // The change of each user's escrow at this table: the chips the backend holds for him there.
  std::map<std::string, std::int64_t> escrowChanges;
  // Commission the house took at the table, and what each user paid of it (all-time totals).
  std::int64_t tableCommission = 0;
  std::map<std::string, std::int64_t> playerCommission;
  // One more game played by each of these users (won when the flag is set).
  std::vector<std::pair<std::string, bool>> gamesPlayed;
  // Finished games, complete: id, table, mode, start and end (UTC), players, entries.
  std::vector<MatchHistory> matches;

  bool empty() const {
    return accountCredits.empty() && escrowChanges.empty() && tableCommission == 0 && playerCommission.empty() && gamesPlayed.empty() &&
           matches.empty();
  }
};

// Where a table's money, presence and results leave the table server. The table framework
// calls it at fixed moments (TableController's write points); the server process implements it
// against the backend with its service identity, tests with a recording fake. Every call is
// made on the main thread and must not block: an implementation queues its writes, and commits
// them in call order.
//
// Money: while a user has chips at a table, the backend holds them for him in his escrow of
// that table (created by OpenEscrow at 0, before his first buy-in there). A buy-in moves chips
// from his account to his escrow; every later change of his table money (returns, settlements)
// is a TableMoneyCommit. So the backend knows at every moment what each user would get back if
// the table server died: his escrow, which a server that opens the table again returns first.
class TableBackendWrites {
 public:
  virtual ~TableBackendWrites() = default;

  // Creates the user's escrow at the table, holding nothing. Called once per user for one open
  // table, before his first buy-in there.
  virtual void OpenEscrow(const net::Guid& tableId, const std::string& userId) = 0;
  // A buy-in: takes `amount` from the user's account into his escrow at the table, in one
  // commit, unless that would leave the account below 0. The answer, in a later frame: true when
  // the chips moved; false when the account could not cover them or the write failed (then
  // nothing moved; a failure is logged).
  virtual tasks::Task<bool> TakeBalance(const net::Guid& tableId, const std::string& userId, std::int64_t amount) = 0;
  // Writes the commit atomically (nothing for an empty one).
  virtual void CommitMoney(const TableMoneyCommit& commit) = 0;
  // The user is at a table at `utcNow`; called at admission and periodically while he stays.
  virtual void UpdateOnlineTime(const std::string& userId, std::chrono::system_clock::time_point utcNow) = 0;
  // The table the lobby offers the user to rejoin; nullopt clears it.
  virtual void SetActiveGame(const std::string& userId, const std::optional<net::Guid>& tableId) = 0;
  // What the lobby shows of a table: users seated and users watching.
  virtual void UpdatePlayersCount(const net::Guid& tableId, int playersCount, int viewersCount) = 0;
};
