/*
 * Encodes strings for the wire, with separate writer calls for a missing string and a present one.
 */
#include "net/Serializer.h"

namespace net {

void Serializer<std::optional<std::string>>::Write(NetworkWriter& writer, const std::optional<std::string>& value) {
  if (value.has_value()) {
    writer.WriteString(*value);
  } else {
    writer.WriteNullString();
  }
}

bool Serializer<std::optional<std::string>>::Read(NetworkReader& reader, std::optional<std::string>& value) { return reader.ReadString(value); }

void Serializer<std::string>::Write(NetworkWriter& writer, const std::string& value) { writer.WriteString(value); }

bool Serializer<std::string>::Read(NetworkReader& reader, std::string& value) {
  // Reads through an optional because the wire may carry a missing string; value stays untouched
  // when the read fails.
  std::optional<std::string> read;
  if (!reader.ReadString(read)) return false;
  value = read.has_value() ? std::move(*read) : std::string();
  return true;
}

}  // namespace net
