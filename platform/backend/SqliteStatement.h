#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "backend/Result.h"
#include "backend/Value.h"

struct sqlite3;
struct sqlite3_stmt;

namespace backend {

// One prepared SQL statement of a connection, reused across calls: bind, step, read, reset.
class SqliteStatement {
 public:
  SqliteStatement(sqlite3* db, sqlite3_stmt* statement) : db_(db), statement_(statement) {}
  ~SqliteStatement();
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;

  // Binding positions count from 1. A Value binds as NULL, an integer, a double or a text;
  // only scalars of those kinds may be bound.
  void Bind(int position, const Value& value);
  void BindText(int position, std::string_view text);
  void BindInt(int position, std::int64_t number);
  void BindBlob(int position, const std::vector<unsigned char>& bytes);

  // True while a row is available; an error ends the steps and is kept in `error()`.
  bool Step();
  bool failed() const { return failed_; }
  const Error& error() const { return error_; }
  // Runs a statement that returns no rows to its end.
  Result<void> Run();
  void Reset();

  std::string ColumnText(int column) const;
  std::int64_t ColumnInt(int column) const;
  std::vector<unsigned char> ColumnBlob(int column) const;
  // The column as a Value: NULL, integer, double or text.
  Value ColumnValue(int column) const;
  bool ColumnIsNull(int column) const;

 private:
  sqlite3* db_;
  sqlite3_stmt* statement_;
  bool failed_ = false;
  Error error_;
};

}  // namespace backend
