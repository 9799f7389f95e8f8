/*
 * Tracks in open_ whether a BEGIN succeeded without a successful COMMIT after it, so that a failed
 * COMMIT still ends in the destructor's ROLLBACK.
 */
#include "backend/SqliteTransaction.h"

namespace backend {

SqliteTransaction::~SqliteTransaction() {
  if (open_) connection_.Execute("ROLLBACK");
}

Result<void> SqliteTransaction::Begin() {
  auto begun = connection_.Execute("BEGIN IMMEDIATE");
  open_ = begun.ok();
  return begun;
}

Result<void> SqliteTransaction::Commit() {
  auto committed = connection_.Execute("COMMIT");
  if (committed.ok()) open_ = false;
  return committed;
}

}  // namespace backend
