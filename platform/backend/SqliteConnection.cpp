/*
 * Opens an SQLite database, runs plain SQL text and hands out cached prepared statements. Open()
 * must succeed before the other calls are used. Prepare() keeps each statement in a map owned by
 * the connection, so callers borrow the pointer and must not use it after the connection is gone.
 */
#include "backend/SqliteConnection.h"

#include <sqlite3.h>

namespace backend {

SqliteConnection::~SqliteConnection() {
  // Statements are finalized before the handle they were prepared on is closed.
  statements_.clear();
  if (db_ != nullptr) sqlite3_close_v2(db_);
}

Result<void> SqliteConnection::Open(const std::string& file, int busyTimeoutMs, Access access) {
  sqlite3* db = nullptr;
  const int flags = access == Access::ReadOnly       ? SQLITE_OPEN_READONLY
                    : access == Access::OpenExisting ? SQLITE_OPEN_READWRITE
                                                     : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
  // NOMUTEX drops SQLite's own locking of the connection, which relies on one thread using it at a
  // time.
  const int code = sqlite3_open_v2(file.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
  if (code != SQLITE_OK) {
    // SQLite can return a handle even when opening fails. It holds the message, so that is copied
    // first, and it still has to be closed.
    std::string message = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    sqlite3_close_v2(db);
    return MakeError(ErrorCode::Unavailable, "cannot open the store " + file + ": " + message);
  }
  db_ = db;
  sqlite3_busy_timeout(db_, busyTimeoutMs);
  sqlite3_extended_result_codes(db_, 1);
  return {};
}

Result<void> SqliteConnection::Execute(const std::string& sql) {
  char* message = nullptr;
  const int code = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message);
  if (code != SQLITE_OK) {
    std::string text = message != nullptr ? message : sqlite3_errstr(code);
    sqlite3_free(message);
    // Extended codes are on, with the primary code in the low byte: SQLITE_BUSY_SNAPSHOT is 517
    // (0x205), and masking gives 5, SQLITE_BUSY.
    const int primary = code & 0xFF;
    return MakeError(primary == SQLITE_BUSY || primary == SQLITE_LOCKED ? ErrorCode::Unavailable : ErrorCode::Internal, "store: " + text);
  }
  return {};
}

int SqliteConnection::changes() const { return sqlite3_changes(db_); }

SqliteStatement* SqliteConnection::Prepare(const std::string& sql, Error* error) {
  auto found = statements_.find(sql);
  if (found != statements_.end()) {
    // The same text gives the same object, so preparing it again cuts short a read still under way
    // on it and clears its bindings.
    found->second->Reset();
    return found->second.get();
  }
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK) {
    if (error != nullptr) *error = MakeError(ErrorCode::Internal, std::string("store: ") + sqlite3_errmsg(db_));
    sqlite3_finalize(statement);
    return nullptr;
  }
  auto owned = std::make_unique<SqliteStatement>(db_, statement);
  SqliteStatement* raw = owned.get();
  statements_.emplace(sql, std::move(owned));
  return raw;
}

}  // namespace backend
