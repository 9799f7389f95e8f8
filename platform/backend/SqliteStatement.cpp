/*
 * Wraps one prepared statement: values are bound, rows are stepped through and columns are read as
 * program types. The usual order is bind, Step() until it returns false, then Reset() before the
 * next use; Run() does the stepping and the reset for statements whose rows don't matter. The
 * object owns the statement and finalizes it, but only borrows the connection, for error messages.
 */
#include "backend/SqliteStatement.h"

#include <sqlite3.h>

namespace backend {

SqliteStatement::~SqliteStatement() { sqlite3_finalize(statement_); }

// Positions count from 1, as in SQLite, while the column readers count from 0. Bool and Timestamp
// are stored as integers, so ColumnValue() returns them as Integer, and a caller who needs the
// original type must know it from elsewhere.
void SqliteStatement::Bind(int position, const Value& value) {
  switch (value.type()) {
    case Value::Type::Null: sqlite3_bind_null(statement_, position); break;
    case Value::Type::Bool: sqlite3_bind_int64(statement_, position, value.asBool() ? 1 : 0); break;
    case Value::Type::Integer: sqlite3_bind_int64(statement_, position, value.asInteger()); break;
    case Value::Type::Double: sqlite3_bind_double(statement_, position, value.asDouble()); break;
    case Value::Type::String: BindText(position, value.asString()); break;
    case Value::Type::Timestamp: sqlite3_bind_int64(statement_, position, value.asTimestamp().micros()); break;
    default: sqlite3_bind_null(statement_, position); break;
  }
}

void SqliteStatement::BindText(int position, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the caller's text may go away
  // before the statement runs.
  sqlite3_bind_text(statement_, position, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

void SqliteStatement::BindInt(int position, std::int64_t number) { sqlite3_bind_int64(statement_, position, number); }

void SqliteStatement::BindBlob(int position, const std::vector<unsigned char>& bytes) {
  sqlite3_bind_blob(statement_, position, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
}

// True means a row is ready to read. False means either the end or an error, and failed_ tells the
// two apart.
bool SqliteStatement::Step() {
  const int code = sqlite3_step(statement_);
  if (code == SQLITE_ROW) return true;
  if (code != SQLITE_DONE) {
    failed_ = true;
    const ErrorCode kind = (code == SQLITE_BUSY || code == SQLITE_LOCKED) ? ErrorCode::Unavailable : ErrorCode::Internal;
    error_ = MakeError(kind, std::string("store: ") + sqlite3_errmsg(db_));
  }
  return false;
}

Result<void> SqliteStatement::Run() {
  while (Step()) {
  }
  // Taken before Reset(), which clears failed_; read afterwards, every failure would look like
  // success.
  const bool failed = failed_;
  const Error error = error_;
  Reset();
  if (failed) return error;
  return {};
}

void SqliteStatement::Reset() {
  sqlite3_reset(statement_);
  // sqlite3_reset keeps the bound values, so without this a parameter left unbound next time would
  // silently reuse the previous one.
  sqlite3_clear_bindings(statement_);
  failed_ = false;
}

std::string SqliteStatement::ColumnText(int column) const {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
  // The text is fetched before its size, because fetching may convert the value and change its
  // byte count. Using that size keeps text with embedded zero bytes whole; NULL becomes an empty
  // string.
  return text == nullptr ? std::string() : std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)));
}

std::int64_t SqliteStatement::ColumnInt(int column) const { return sqlite3_column_int64(statement_, column); }

std::vector<unsigned char> SqliteStatement::ColumnBlob(int column) const {
  const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(statement_, column));
  const int size = sqlite3_column_bytes(statement_, column);
  // SQLite gives a null pointer for a zero-length blob as well as for NULL, so both come back
  // empty; ColumnIsNull() tells them apart.
  return bytes == nullptr ? std::vector<unsigned char>() : std::vector<unsigned char>(bytes, bytes + size);
}

Value SqliteStatement::ColumnValue(int column) const {
  // Goes by the type stored in this row, not the column's declared one. NULL and blobs both end up
  // as a default Value.
  switch (sqlite3_column_type(statement_, column)) {
    case SQLITE_INTEGER: return Value(static_cast<std::int64_t>(sqlite3_column_int64(statement_, column)));
    case SQLITE_FLOAT: return Value(sqlite3_column_double(statement_, column));
    case SQLITE_TEXT: return Value(ColumnText(column));
    default: return Value();
  }
}

bool SqliteStatement::ColumnIsNull(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }

}  // namespace backend
