/*
 * Turns a document's fields into JSON text and back through ValueJson, and offers the UTF-8 checks
 * for text. Encode reports what the caller supplied wrongly as InvalidArgument, while Decode
 * reports unreadable stored text as Internal.
 */
#include "backend/ValueCodec.h"

#include "backend/ValueJson.h"

namespace backend {

namespace {

using Json = nlohmann::json;

}  // namespace

Result<std::string> ValueCodec::Encode(const Map& fields) {
  auto json = ValueJson::ToJson(Value(fields), 0);
  if (!json) return json.error();
  std::string text = json.value().dump();
  // The limit counts encoded bytes, with quotes, escapes and field names; exactly 1048576 still
  // passes.
  if (text.size() > kMaxEncodedBytes) return MakeError(ErrorCode::InvalidArgument, "the document is larger than 1 MiB");
  return text;
}

Result<Map> ValueCodec::Decode(std::string_view text) {
  // With exceptions turned off, a syntax error yields a discarded value, tested next.
  Json json = Json::parse(text, nullptr, false);
  if (json.is_discarded() || !json.is_object()) return MakeError(ErrorCode::Internal, "a stored document is not readable");
  Value value = ValueJson::FromJson(json);
  // A JSON object need not be a map: {"$t": 5} at the top reads as a timestamp.
  if (value.type() != Value::Type::Map) return MakeError(ErrorCode::Internal, "a stored document is not a map");
  return value.asMap();
}

bool ValueCodec::IsValidUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    std::uint32_t codePoint = 0;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2;
      codePoint = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3;
      codePoint = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4;
      codePoint = lead & 0x07;
    } else {
      return false;
    }
    // Checked before the continuation bytes are read, so a sequence cut off at the end is refused.
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      codePoint = (codePoint << 6) | (next & 0x3F);
    }
    // Refuses overlong forms: C0 80 decodes to 0, below the two-byte minimum of 0x80.
    const std::uint32_t minimum = length == 2 ? 0x80 : (length == 3 ? 0x800 : 0x10000);
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

std::size_t ValueCodec::CodePointCount(std::string_view text) {
  std::size_t count = 0;
  for (char c : text) {
    // Counts every byte that is not a continuation byte, so C3 A9 counts once.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  }
  return count;
}

}  // namespace backend
