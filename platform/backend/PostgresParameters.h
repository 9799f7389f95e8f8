#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "backend/Value.h"

namespace backend {

// The parameters of one PostgreSQL statement, each sent in binary with its type, so that no
// value ever becomes part of the SQL text.
class PostgresParameters {
 public:
  PostgresParameters& Text(std::string_view text);
  PostgresParameters& Int(std::int64_t number);
  PostgresParameters& Bytes(std::string_view bytes);
  PostgresParameters& Bytes(const std::vector<unsigned char>& bytes);
  PostgresParameters& TextArray(const std::vector<std::string>& texts);
  PostgresParameters& IntArray(const std::vector<std::int64_t>& numbers);
  PostgresParameters& BytesArray(const std::vector<std::string>& items);
  // A query plan's binding: an integer as bigint; a text as bytes whose type (text, or bytea
  // for index keys) the server takes from the column it meets. False for any other value,
  // which plans do not bind.
  bool PlanValue(const Value& value);

  int count() const { return static_cast<int>(values_.size()); }
  // libpq's parallel arrays; valid while this object lives unchanged.
  const unsigned int* types() const { return types_.data(); }
  std::vector<const char*> values() const;
  const int* lengths() const { return lengths_.data(); }
  const int* formats() const { return formats_.data(); }

 private:
  PostgresParameters& Add(unsigned int type, std::string bytes);
  template <class Item, class Encode>
  PostgresParameters& Array(unsigned int arrayType, unsigned int itemType, const std::vector<Item>& items, Encode encode);

  std::vector<unsigned int> types_;
  std::vector<std::string> values_;
  std::vector<int> lengths_;
  std::vector<int> formats_;
};

}  // namespace backend
