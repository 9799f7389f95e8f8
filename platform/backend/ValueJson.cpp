/*
 * Converts Value trees to nlohmann JSON and back by recursion. ToJson checks what it is given and
 * passes the first error up through the levels, while FromJson turns whatever JSON it gets into a
 * Value. They share one key rule: ToJson escapes map keys and FromJson strips the escape, which
 * leaves the one-member "$t" object free to mean a timestamp.
 */
#include "backend/ValueJson.h"

#include <cmath>

#include "backend/ValueCodec.h"

namespace backend {

namespace {

using Json = nlohmann::json;
constexpr const char* kTimestampKey = "$t";

// The key "$t" becomes "$$t" and "$$a" becomes "$$$a"; UnescapeKey takes one '$' off again, so
// both come back unchanged.
std::string EscapeKey(const std::string& key) { return !key.empty() && key[0] == '$' ? "$" + key : key; }
std::string UnescapeKey(const std::string& key) { return key.size() > 1 && key[0] == '$' && key[1] == '$' ? key.substr(1) : key; }

}  // namespace

Result<nlohmann::json> ValueJson::ToJson(const Value& value, int depth) {
  // The outermost value has depth 0, so a value may sit kMaxDepth levels below it but no deeper.
  if (depth > ValueCodec::kMaxDepth) return MakeError(ErrorCode::InvalidArgument, "values are nested too deeply");
  switch (value.type()) {
    case Value::Type::Null: return Json(nullptr);
    case Value::Type::Bool: return Json(value.asBool());
    case Value::Type::Integer: return Json(value.asInteger());
    case Value::Type::Double:
      // JSON has no form for NaN or infinity; nlohmann would write them out as null.
      if (!std::isfinite(value.asDouble())) return MakeError(ErrorCode::InvalidArgument, "a number is not finite");
      return Json(value.asDouble());
    case Value::Type::String:
      if (!ValueCodec::IsValidUtf8(value.asString())) return MakeError(ErrorCode::InvalidArgument, "a text is not UTF-8");
      return Json(value.asString());
    case Value::Type::Timestamp: return Json{{kTimestampKey, value.asTimestamp().micros()}};
    case Value::Type::Array: {
      Json array = Json::array();
      for (const Value& item : value.asArray()) {
        auto converted = ToJson(item, depth + 1);
        if (!converted) return converted.error();
        array.push_back(std::move(converted.value()));
      }
      return array;
    }
    case Value::Type::Map: {
      Json object = Json::object();
      for (const auto& [key, item] : value.asMap()) {
        if (key.empty()) return MakeError(ErrorCode::InvalidArgument, "a field name is empty");
        if (!ValueCodec::IsValidUtf8(key)) return MakeError(ErrorCode::InvalidArgument, "a field name is not UTF-8");
        auto converted = ToJson(item, depth + 1);
        if (!converted) return converted.error();
        object[EscapeKey(key)] = std::move(converted.value());
      }
      return object;
    }
  }
  return MakeError(ErrorCode::Internal, "unknown value type");
}

// Recurses once per level with no limit of its own, so the depth must be bounded beforehand, as
// WireFormat::Parse does for text.
Value ValueJson::FromJson(const nlohmann::json& json) {
  switch (json.type()) {
    case Json::value_t::boolean: return Value(json.get<bool>());
    case Json::value_t::number_integer: return Value(json.get<std::int64_t>());
    // The parser gives non-negative whole numbers this type. Up to INT64_MAX they stay integers;
    // 9223372036854775808, one more, becomes a double.
    case Json::value_t::number_unsigned: {
      const auto number = json.get<std::uint64_t>();
      if (number <= static_cast<std::uint64_t>(INT64_MAX)) return Value(static_cast<std::int64_t>(number));
      return Value(static_cast<double>(number));
    }
    case Json::value_t::number_float: return Value(json.get<double>());
    case Json::value_t::string: return Value(json.get<std::string>());
    case Json::value_t::array: {
      Array array;
      array.reserve(json.size());
      for (const Json& item : json) array.push_back(FromJson(item));
      return Value(std::move(array));
    }
    case Json::value_t::object: {
      // {"$t": 5} is a timestamp, but {"$t": "x"} or an object with a second member is read as a
      // map.
      if (json.size() == 1 && json.contains(kTimestampKey) && json[kTimestampKey].is_number_integer()) {
        return Value(Timestamp::FromMicros(json[kTimestampKey].get<std::int64_t>()));
      }
      Map map;
      for (auto it = json.begin(); it != json.end(); ++it) map.emplace(UnescapeKey(it.key()), FromJson(it.value()));
      return Value(std::move(map));
    }
    default: return Value();
  }
}


}  // namespace backend
