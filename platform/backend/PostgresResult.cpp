/*
 * Owns one libpq result, frees it with PQclear, and reads its cells by zero-based row and column.
 * The readers decode binary cells and do not check the column's type, so the caller picks the one
 * that fits.
 */
#include "backend/PostgresResult.h"

#include <libpq-fe.h>

namespace backend {

PostgresResult::PostgresResult(pg_result* result) : result_(result) {}

void PostgresResult::Clear::operator()(pg_result* result) const { PQclear(result); }

int PostgresResult::rows() const { return PQntuples(result_.get()); }

bool PostgresResult::IsNull(int row, int column) const { return PQgetisnull(result_.get(), row, column) != 0; }

// The explicit length keeps zero bytes inside the value; a null cell has length 0 and reads as an
// empty string.
std::string PostgresResult::Text(int row, int column) const {
  return std::string(PQgetvalue(result_.get(), row, column), static_cast<std::size_t>(PQgetlength(result_.get(), row, column)));
}

std::vector<unsigned char> PostgresResult::Bytes(int row, int column) const {
  const auto* data = reinterpret_cast<const unsigned char*>(PQgetvalue(result_.get(), row, column));
  return std::vector<unsigned char>(data, data + PQgetlength(result_.get(), row, column));
}

std::int64_t PostgresResult::Int(int row, int column) const {
  const auto* data = reinterpret_cast<const unsigned char*>(PQgetvalue(result_.get(), row, column));
  const int length = PQgetlength(result_.get(), row, column);
  std::uint64_t bits = 0;
  for (int i = 0; i < length; ++i) bits = (bits << 8) | data[i];
  // Four bytes need their own sign extension: ff ff ff ff must become -1, not 4294967295.
  if (length == 4) return static_cast<std::int32_t>(static_cast<std::uint32_t>(bits));
  return static_cast<std::int64_t>(bits);
}

bool PostgresResult::Bool(int row, int column) const {
  return PQgetlength(result_.get(), row, column) == 1 && PQgetvalue(result_.get(), row, column)[0] != 0;
}

}  // namespace backend
