#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "FirebaseClient/FirebaseObjects.h"
#include "net/Guid.h"
#include "tasks/Task.h"

// Where a table's money, presence and results leave the table server. The table framework
// calls it at fixed moments (TableController's write points); the server process implements it
// against the backend with its service identity, tests with a recording fake. Every call is
// made on the main thread and must not block: an implementation queues its writes.
//
// Money: the framework calls TakeBalance when chips move from a user's account total to his
// table money and ReturnBalance when they move back; it never passes an amount below 1 and
// never returns one chip twice. A buy-in is a request: the account is the one place that knows
// what the user still has (he may sit at other tables, on other servers), so only its answer
// puts chips on the table.
class TableBackendWrites {
 public:
  virtual ~TableBackendWrites() = default;

  // Adds `amount` to the user's stored balance.
  virtual void ReturnBalance(const std::string& userId, std::int64_t amount) = 0;
  // A buy-in: takes `amount` from the user's stored balance unless that would leave it below 0.
  // The answer, in a later frame: true when the balance was debited; false when it could not
  // cover the amount or the write failed (then nothing was taken; a failure is logged).
  virtual tasks::Task<bool> TakeBalance(const std::string& userId, std::int64_t amount) = 0;
  // The user is at a table at `utcNow`; called at admission and periodically while he stays.
  virtual void UpdateOnlineTime(const std::string& userId, std::chrono::system_clock::time_point utcNow) = 0;
  // The table the lobby offers the user to rejoin; nullopt clears it.
  virtual void SetActiveGame(const std::string& userId, const std::optional<net::Guid>& tableId) = 0;
  // One more game played by the user, and won when `hasWon`.
  virtual void IncrementPlayerGamesCount(const std::string& userId, bool hasWon) = 0;
  // Commission the user paid, added to his all-time total.
  virtual void IncrementPlayerAllTimeCommission(const std::string& userId, std::int64_t value) = 0;
  // Commission the house took at a table, added to its totals.
  virtual void IncrementCommissionBalance(const net::Guid& tableId, std::int64_t value) = 0;
  // What the lobby shows of a table: users seated and users watching.
  virtual void UpdatePlayersCount(const net::Guid& tableId, int playersCount, int viewersCount) = 0;
  // One finished game, complete: id, table, mode, start and end (UTC), players, entries.
  virtual void SendMatchHistory(const MatchHistory& match) = 0;
};
