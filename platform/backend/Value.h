#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "backend/Timestamp.h"

namespace backend {

class Value;
using Array = std::vector<Value>;
// A document's fields, and a map value inside a document: field name to value.
using Map = std::map<std::string, Value>;

// One stored value: null, bool, 64-bit integer, double, UTF-8 string, timestamp, array or map.
// Integers and doubles are both numbers: they compare and match by numeric value.
class Value {
 public:
  enum class Type { Null, Bool, Integer, Double, String, Timestamp, Array, Map };

  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool value) : data_(value) {}
  Value(int value) : data_(static_cast<std::int64_t>(value)) {}
  Value(long value) : data_(static_cast<std::int64_t>(value)) {}
  Value(long long value) : data_(static_cast<std::int64_t>(value)) {}
  Value(unsigned value) : data_(static_cast<std::int64_t>(value)) {}
  Value(double value) : data_(value) {}
  Value(const char* value) : data_(std::string(value)) {}
  Value(std::string value) : data_(std::move(value)) {}
  Value(Timestamp value) : data_(value) {}
  Value(Array value) : data_(std::move(value)) {}
  Value(Map value) : data_(std::move(value)) {}

  Type type() const { return static_cast<Type>(data_.index()); }
  bool isNull() const { return type() == Type::Null; }
  bool isNumber() const { return type() == Type::Integer || type() == Type::Double; }
  // Null, bool, number, string or timestamp: the values that indexes and filters take.
  bool isScalar() const { return type() != Type::Array && type() != Type::Map; }

  // Each accessor is valid only for its own type.
  bool asBool() const { return std::get<bool>(data_); }
  std::int64_t asInteger() const { return std::get<std::int64_t>(data_); }
  double asDouble() const { return std::get<double>(data_); }
  const std::string& asString() const { return std::get<std::string>(data_); }
  Timestamp asTimestamp() const { return std::get<Timestamp>(data_); }
  const Array& asArray() const { return std::get<Array>(data_); }
  const Map& asMap() const { return std::get<Map>(data_); }

  // The value written as text: a string as itself, numbers in decimal, bools as "true" or
  // "false", null as an empty text, timestamps in ISO 8601, arrays and maps as JSON-like text.
  std::string ToText() const;

  // Deep equality; numbers by numeric value (1 equals 1.0).
  friend bool operator==(const Value& a, const Value& b);

 private:
  std::variant<std::monostate, bool, std::int64_t, double, std::string, Timestamp, Array, Map> data_;
};

// The rank of a value's type in the order below: null 0, bool 1, number 2, timestamp 3,
// string 4, array 5, map 6.
int TypeRank(Value::Type type);

// The total order of scalar values used by filters and ordering: null, then bools (false
// first), numbers by value, timestamps, then strings by their UTF-8 bytes. Arrays and maps
// come last and compare only by type. Returns <0, 0 or >0.
int CompareValues(const Value& a, const Value& b);

}  // namespace backend
