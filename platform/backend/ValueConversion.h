#pragma once

#include <chrono>
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "backend/Value.h"

namespace backend {

class FieldReader;
class FieldWriter;

// A stored record type: a plain class whose fields are declared, by their exact stored names,
// in a function found next to it:
//   template <class Binder> void BindFields(Binder& binder, Record& record) {
//     binder.Field("Name", record.Name); ...
//   }
// The same function serves reading (FieldReader) and writing (FieldWriter).
template <class T>
concept StoredRecord = std::is_class_v<T> && requires(FieldReader& reader, T& record) { BindFields(reader, record); };

// Record conversions, defined with the reader and writer; declared here so the container
// conversions below find them.
template <StoredRecord T>
bool FromValue(const Value& value, T& out);
template <StoredRecord T>
Value ToValue(const T& record);

// Conversions between stored values and C++ types. A conversion that does not fit (another
// type, a number out of range, a fraction for an integer) answers false and leaves `out` alone.
//
// - bool from a bool; std::string from a text;
// - integers (and enumerations, by their number) from an integer, or from a double holding a
//   whole number, within the target's range;
// - double from any number;
// - Timestamp and std::chrono::system_clock::time_point from a timestamp;
// - std::optional<T> from null (no value) or from what T takes;
// - std::vector<T> from an array whose every element T takes;
// - a stored record from a map (its fields by the record's rules);
// - Value and Map as they are.
inline bool FromValue(const Value& value, Value& out) {
  out = value;
  return true;
}

inline bool FromValue(const Value& value, bool& out) {
  if (value.type() != Value::Type::Bool) return false;
  out = value.asBool();
  return true;
}

inline bool FromValue(const Value& value, std::string& out) {
  if (value.type() != Value::Type::String) return false;
  out = value.asString();
  return true;
}

inline bool FromValue(const Value& value, double& out) {
  if (!value.isNumber()) return false;
  out = value.type() == Value::Type::Integer ? static_cast<double>(value.asInteger()) : value.asDouble();
  return true;
}

template <class T>
  requires(std::integral<T> && !std::same_as<T, bool>)
bool FromValue(const Value& value, T& out) {
  std::int64_t whole = 0;
  if (value.type() == Value::Type::Integer) {
    whole = value.asInteger();
  } else if (value.type() == Value::Type::Double) {
    const double number = value.asDouble();
    if (!(number >= -9223372036854775808.0 && number < 9223372036854775808.0) || static_cast<double>(static_cast<std::int64_t>(number)) != number) {
      return false;
    }
    whole = static_cast<std::int64_t>(number);
  } else {
    return false;
  }
  if constexpr (std::is_signed_v<T>) {
    if (whole < std::numeric_limits<T>::min() || whole > std::numeric_limits<T>::max()) return false;
  } else {
    if (whole < 0 || static_cast<std::uint64_t>(whole) > std::numeric_limits<T>::max()) return false;
  }
  out = static_cast<T>(whole);
  return true;
}

template <class E>
  requires std::is_enum_v<E>
bool FromValue(const Value& value, E& out) {
  std::underlying_type_t<E> number{};
  if (!FromValue(value, number)) return false;
  out = static_cast<E>(number);
  return true;
}

inline bool FromValue(const Value& value, Timestamp& out) {
  if (value.type() != Value::Type::Timestamp) return false;
  out = value.asTimestamp();
  return true;
}

inline bool FromValue(const Value& value, std::chrono::system_clock::time_point& out) {
  if (value.type() != Value::Type::Timestamp) return false;
  out = value.asTimestamp().ToTimePoint();
  return true;
}

inline bool FromValue(const Value& value, Map& out) {
  if (value.type() != Value::Type::Map) return false;
  out = value.asMap();
  return true;
}

template <class T>
bool FromValue(const Value& value, std::optional<T>& out) {
  if (value.isNull()) {
    out.reset();
    return true;
  }
  T converted{};
  if (!FromValue(value, converted)) return false;
  out = std::move(converted);
  return true;
}

template <class T>
bool FromValue(const Value& value, std::vector<T>& out) {
  if (value.type() != Value::Type::Array) return false;
  std::vector<T> converted;
  converted.reserve(value.asArray().size());
  for (const Value& item : value.asArray()) {
    T element{};
    if (!FromValue(item, element)) return false;
    converted.push_back(std::move(element));
  }
  out = std::move(converted);
  return true;
}

inline Value ToValue(const Value& value) { return value; }
inline Value ToValue(bool value) { return Value(value); }
inline Value ToValue(const std::string& value) { return Value(value); }
inline Value ToValue(double value) { return Value(value); }
inline Value ToValue(Timestamp value) { return Value(value); }
inline Value ToValue(std::chrono::system_clock::time_point value) { return Value(Timestamp::FromTimePoint(value)); }
inline Value ToValue(const Map& value) { return Value(value); }

template <class T>
  requires(std::integral<T> && !std::same_as<T, bool>)
Value ToValue(T value) {
  return Value(static_cast<std::int64_t>(value));
}

template <class E>
  requires std::is_enum_v<E>
Value ToValue(E value) {
  return ToValue(static_cast<std::underlying_type_t<E>>(value));
}

template <class T>
Value ToValue(const std::optional<T>& value) {
  return value ? ToValue(*value) : Value();
}

template <class T>
Value ToValue(const std::vector<T>& values) {
  Array array;
  array.reserve(values.size());
  for (const T& value : values) array.push_back(ToValue(value));
  return Value(std::move(array));
}

}  // namespace backend
