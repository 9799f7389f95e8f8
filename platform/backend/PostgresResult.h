#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct pg_result;

namespace backend {

// The rows of one PostgreSQL statement, in binary form: text and bytea columns read as their
// bytes, bigint (or integer) columns as numbers, boolean ones as bools.
class PostgresResult {
 public:
  explicit PostgresResult(pg_result* result);

  int rows() const;
  bool IsNull(int row, int column) const;
  std::string Text(int row, int column) const;
  std::vector<unsigned char> Bytes(int row, int column) const;
  std::int64_t Int(int row, int column) const;
  bool Bool(int row, int column) const;

 private:
  struct Clear {
    void operator()(pg_result* result) const;
  };
  std::unique_ptr<pg_result, Clear> result_;
};

}  // namespace backend
