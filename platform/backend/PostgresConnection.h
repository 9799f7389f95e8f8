#pragma once

#include <map>
#include <string>
#include <vector>

#include "backend/PostgresParameters.h"
#include "backend/PostgresResult.h"
#include "backend/Result.h"

struct pg_conn;

namespace backend {

struct PostgresStatement {
  std::string sql;  // constant text with $1, $2, ... for the parameters
  PostgresParameters parameters;
};

struct PostgresNotification {
  int senderPid = 0;
  std::string channel;
  std::string payload;
};

// One libpq connection, used by one thread. Statements are prepared once per text and sent
// with binary parameters and results; several statements go in one round trip (libpq's
// pipeline). Failures come back as errors: a lost connection and an overloaded or restarting
// server as Unavailable, a taken unique key as AlreadyExists, bad data as InvalidArgument.
class PostgresConnection {
 public:
  PostgresConnection() = default;
  ~PostgresConnection();
  PostgresConnection(const PostgresConnection&) = delete;
  PostgresConnection& operator=(const PostgresConnection&) = delete;

  // True when a libpq connection string or URI (or a bare database name) carries a password;
  // InvalidArgument when it cannot be read as one. The error never quotes the string.
  static Result<bool> NamesPassword(const std::string& connection);

  // `connection` is a libpq connection string or URI; a connect timeout of 10 s applies
  // unless it names one. The password it may hold is never part of an error.
  Result<void> Open(const std::string& connection);
  bool isOpen() const { return connection_ != nullptr; }
  // True when the server can no longer be reached through this connection.
  bool broken() const;
  // Connects again after a loss; prepared statements and LISTENs of the old session are gone.
  Result<void> Reconnect();

  // Runs the statements in order in one round trip and returns their rows. The first failure
  // is the result, and the statements after it did not run.
  Result<std::vector<PostgresResult>> Run(const std::vector<PostgresStatement>& statements);
  Result<PostgresResult> Run(const std::string& sql, const PostgresParameters& parameters = {});
  // Runs constant SQL text that may hold several statements and returns no rows.
  Result<void> Execute(const std::string& sql);
  // True when the last failure was a deadlock or serialization failure: the transaction was
  // rolled back and may run again.
  bool lastFailureRetryable() const { return lastRetryable_; }

  // The notifications that arrived so far, without waiting.
  std::vector<PostgresNotification> TakeNotifications();
  int serverPid() const;

 private:
  Result<std::string> PreparedName(const PostgresStatement& statement);
  Error FailureOf(const pg_result* result);
  Error LostConnection(const std::string& doing);

  pg_conn* connection_ = nullptr;
  std::map<std::string, std::string> prepared_;
  bool lastRetryable_ = false;
  bool unsettled_ = false;
};

}  // namespace backend
