/*
 * Orders, compares and prints stored values. CompareValues goes by type rank first and looks at
 * contents only within one rank, while equality shares its scalar rules but descends into arrays
 * and maps. Both send numbers through CompareNumbers, so an integer and a double meet by numeric
 * value.
 */
#include "backend/Value.h"

#include <cmath>
#include <cstdio>

namespace backend {

int TypeRank(Value::Type type) {
  switch (type) {
    case Value::Type::Null: return 0;
    case Value::Type::Bool: return 1;
    // Integer and Double share a rank so that a mixed pair reaches the numeric comparison instead
    // of being ordered by type.
    case Value::Type::Integer:
    case Value::Type::Double: return 2;
    case Value::Type::Timestamp: return 3;
    case Value::Type::String: return 4;
    case Value::Type::Array: return 5;
    case Value::Type::Map: return 6;
  }
  return 7;
}

namespace {

// Avoids turning the integer into a double, which would round above 2^53: 9007199254740993 against
// 9007199254740992.0 gives 1, not a tie. A NaN counts as below every integer.
int CompareIntegerToDouble(std::int64_t a, double b) {
  if (std::isnan(b)) return 1;
  // Every int64 lies within (-2^63-1, 2^63); compare by range first, then exactly.
  if (b >= 9223372036854775808.0) return -1;
  if (b < -9223372036854775808.0) return 1;
  // The range checks above make this cast defined. With equal whole parts the fraction decides: 2
  // against 2.5 gives -1, while -2 against -2.5 compares with -3 and gives 1.
  const double whole = std::floor(b);
  const auto wholeInt = static_cast<std::int64_t>(whole);
  if (a != wholeInt) return a < wholeInt ? -1 : 1;
  return whole < b ? -1 : 0;
}

int CompareNumbers(const Value& a, const Value& b) {
  if (a.type() == Value::Type::Integer && b.type() == Value::Type::Integer) {
    return a.asInteger() < b.asInteger() ? -1 : (a.asInteger() > b.asInteger() ? 1 : 0);
  }
  if (a.type() == Value::Type::Integer) return CompareIntegerToDouble(a.asInteger(), b.asDouble());
  // The helper takes the integer first, so the arguments are swapped and the sign turned back.
  if (b.type() == Value::Type::Integer) return -CompareIntegerToDouble(b.asInteger(), a.asDouble());
  const double x = a.asDouble(), y = b.asDouble();
  return x < y ? -1 : (x > y ? 1 : 0);
}

void AppendQuoted(std::string& out, const std::string& text) {
  out += '"';
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
}

// quoteStrings is false only for the outermost value: a lone string prints bare and a lone null as
// nothing, but inside an array or map they appear quoted and as "null".
void AppendText(std::string& out, const Value& value, bool quoteStrings) {
  switch (value.type()) {
    case Value::Type::Null: out += quoteStrings ? "null" : ""; return;
    case Value::Type::Bool: out += value.asBool() ? "true" : "false"; return;
    case Value::Type::Integer: out += std::to_string(value.asInteger()); return;
    case Value::Type::Double: {
      char text[32];
      // Seventeen significant digits are enough to tell any two finite doubles apart, so 0.1
      // prints as 0.10000000000000001.
      std::snprintf(text, sizeof text, "%.17g", value.asDouble());
      out += text;
      return;
    }
    case Value::Type::String:
      if (quoteStrings) AppendQuoted(out, value.asString());
      else out += value.asString();
      return;
    case Value::Type::Timestamp: out += value.asTimestamp().ToIsoString(); return;
    case Value::Type::Array: {
      out += '[';
      bool first = true;
      for (const Value& item : value.asArray()) {
        if (!first) out += ',';
        first = false;
        AppendText(out, item, true);
      }
      out += ']';
      return;
    }
    case Value::Type::Map: {
      out += '{';
      bool first = true;
      for (const auto& [key, item] : value.asMap()) {
        if (!first) out += ',';
        first = false;
        AppendQuoted(out, key);
        out += ':';
        AppendText(out, item, true);
      }
      out += '}';
      return;
    }
  }
}

}  // namespace

std::string Value::ToText() const {
  std::string out;
  AppendText(out, *this, false);
  return out;
}

bool operator==(const Value& a, const Value& b) {
  if (a.isNumber() && b.isNumber()) return CompareNumbers(a, b) == 0;
  if (a.type() != b.type()) return false;
  switch (a.type()) {
    // Containers cannot go through CompareValues, which calls any two arrays equal; the element
    // comparison comes back to this operator, so [1] equals [1.0].
    case Value::Type::Array: return a.asArray() == b.asArray();
    case Value::Type::Map: return a.asMap() == b.asMap();
    default: return CompareValues(a, b) == 0;
  }
}

int CompareValues(const Value& a, const Value& b) {
  const int rankA = TypeRank(a.type()), rankB = TypeRank(b.type());
  if (rankA != rankB) return rankA < rankB ? -1 : 1;
  switch (a.type()) {
    case Value::Type::Null: return 0;
    case Value::Type::Bool: return static_cast<int>(a.asBool()) - static_cast<int>(b.asBool());
    case Value::Type::Integer:
    case Value::Type::Double: return CompareNumbers(a, b);
    case Value::Type::Timestamp: return a.asTimestamp() < b.asTimestamp() ? -1 : (b.asTimestamp() < a.asTimestamp() ? 1 : 0);
    case Value::Type::String: {
      // std::string compares its chars as unsigned bytes, which for UTF-8 is also code point
      // order.
      const int order = a.asString().compare(b.asString());
      return order < 0 ? -1 : (order > 0 ? 1 : 0);
    }
    default: return 0;
  }
}

}  // namespace backend
