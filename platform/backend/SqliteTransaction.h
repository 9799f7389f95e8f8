#pragma once

#include "backend/Result.h"
#include "backend/SqliteConnection.h"

namespace backend {

// BEGIN IMMEDIATE ... COMMIT, rolled back when left without Commit. IMMEDIATE takes the
// write lock at once, so two processes never both read and then fail to write.
class SqliteTransaction {
 public:
  explicit SqliteTransaction(SqliteConnection& connection) : connection_(connection) {}
  ~SqliteTransaction();
  SqliteTransaction(const SqliteTransaction&) = delete;
  SqliteTransaction& operator=(const SqliteTransaction&) = delete;

  Result<void> Begin();
  Result<void> Commit();

 private:
  SqliteConnection& connection_;
  bool open_ = false;
};

}  // namespace backend
