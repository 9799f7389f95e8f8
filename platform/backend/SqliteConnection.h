#pragma once

#include <map>
#include <memory>
#include <string>

#include "backend/Result.h"
#include "backend/SqliteStatement.h"

struct sqlite3;

namespace backend {

// One SQLite connection, used by one thread, with its prepared statements cached by text.
class SqliteConnection {
 public:
  SqliteConnection() = default;
  ~SqliteConnection();
  SqliteConnection(const SqliteConnection&) = delete;
  SqliteConnection& operator=(const SqliteConnection&) = delete;

  // How a file is opened: made when missing, opened only when it exists, or opened for reading.
  enum class Access { CreateOrOpen, OpenExisting, ReadOnly };

  Result<void> Open(const std::string& file, int busyTimeoutMs, Access access = Access::CreateOrOpen);
  bool isOpen() const { return db_ != nullptr; }

  // Runs SQL text that may hold several statements and returns no rows.
  Result<void> Execute(const std::string& sql);
  // The cached statement for `sql`, reset and ready to bind; null after a preparation error.
  SqliteStatement* Prepare(const std::string& sql, Error* error = nullptr);

  // Rows changed by the last INSERT, UPDATE or DELETE.
  int changes() const;
  sqlite3* handle() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
  std::map<std::string, std::unique_ptr<SqliteStatement>> statements_;
};

}  // namespace backend
