/*
 * Each adder turns its argument into the bytes of PostgreSQL's binary format and passes them to
 * Add, which appends one entry to each of four parallel vectors. Index i of those vectors
 * describes placeholder $(i+1), so the order of the calls must match the numbering in the SQL. The
 * array adders share one encoder and differ only in type ids and item encoding. The pointers from
 * values() lead into the stored strings, so take them after the last adder has run.
 */
#include "backend/PostgresParameters.h"

namespace backend {

namespace {

// Type ids of the server's catalogue (pg_type), fixed for every PostgreSQL version.
constexpr unsigned int kUnknown = 0, kBytea = 17, kInt8 = 20, kText = 25;
constexpr unsigned int kByteaArray = 1001, kTextArray = 1009, kInt8Array = 1016;

// Most significant byte first, as the server reads numbers: 258 in 4 bytes is shifted by 24, 16, 8
// and 0 and gives 00 00 01 02.
void AppendBigEndian(std::string& out, std::uint64_t bits, int bytes) {
  for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8) out += static_cast<char>((bits >> shift) & 0xff);
}

std::string Int8Bytes(std::int64_t number) {
  std::string out;
  // The unsigned cast keeps the two's complement bits, so -1 is sent as eight ff bytes.
  AppendBigEndian(out, static_cast<std::uint64_t>(number), 8);
  return out;
}

}  // namespace

PostgresParameters& PostgresParameters::Add(unsigned int type, std::string bytes) {
  types_.push_back(type);
  // The size must be read before the string is moved away below.
  lengths_.push_back(static_cast<int>(bytes.size()));
  formats_.push_back(1);
  values_.push_back(std::move(bytes));
  return *this;
}

PostgresParameters& PostgresParameters::Text(std::string_view text) { return Add(kText, std::string(text)); }

PostgresParameters& PostgresParameters::Int(std::int64_t number) { return Add(kInt8, Int8Bytes(number)); }

PostgresParameters& PostgresParameters::Bytes(std::string_view bytes) { return Add(kBytea, std::string(bytes)); }

PostgresParameters& PostgresParameters::Bytes(const std::vector<unsigned char>& bytes) {
  return Add(kBytea, std::string(bytes.begin(), bytes.end()));
}

// The binary array form: dimensions, a no-nulls flag, the item type, the length and lower
// bound of the one dimension, then each item's length and bytes.
template <class Item, class Encode>
PostgresParameters& PostgresParameters::Array(unsigned int arrayType, unsigned int itemType, const std::vector<Item>& items, Encode encode) {
  std::string out;
  // An empty array is sent with zero dimensions, and the length and lower bound are then left out.
  AppendBigEndian(out, items.empty() ? 0 : 1, 4);
  AppendBigEndian(out, 0, 4);
  AppendBigEndian(out, itemType, 4);
  if (!items.empty()) {
    AppendBigEndian(out, items.size(), 4);
    AppendBigEndian(out, 1, 4);
  }
  for (const Item& item : items) {
    const std::string bytes = encode(item);
    AppendBigEndian(out, bytes.size(), 4);
    out += bytes;
  }
  return Add(arrayType, std::move(out));
}

PostgresParameters& PostgresParameters::TextArray(const std::vector<std::string>& texts) {
  return Array(kTextArray, kText, texts, [](const std::string& text) { return text; });
}

PostgresParameters& PostgresParameters::IntArray(const std::vector<std::int64_t>& numbers) {
  return Array(kInt8Array, kInt8, numbers, Int8Bytes);
}

PostgresParameters& PostgresParameters::BytesArray(const std::vector<std::string>& items) {
  return Array(kByteaArray, kBytea, items, [](const std::string& bytes) { return bytes; });
}

bool PostgresParameters::PlanValue(const Value& value) {
  if (value.type() == Value::Type::Integer) {
    Int(value.asInteger());
  } else if (value.type() == Value::Type::String) {
    Add(kUnknown, value.asString());
  } else {
    return false;
  }
  return true;
}

std::vector<const char*> PostgresParameters::values() const {
  std::vector<const char*> pointers;
  pointers.reserve(values_.size());
  for (const std::string& value : values_) pointers.push_back(value.data());
  return pointers;
}

}  // namespace backend
