/*
 * Decodes the wire values that need more than a fixed number of bytes, along with booleans and
 * error names. A length is compared with what remains before memory is touched, and a failure is
 * latched in the reader, so later reads fail as well.
 */
#include "net/NetworkReader.h"

#include "net/detail/Utf8.h"

namespace net {

const char* ReadErrorName(ReadError error) {
  switch (error) {
    case ReadError::None: return "none";
    case ReadError::EndOfData: return "read past the end";
    case ReadError::ImpossibleLength: return "length beyond the data";
    case ReadError::InvalidUtf8: return "invalid UTF-8";
    case ReadError::InvalidValue: return "invalid value";
    case ReadError::TrailingData: return "trailing bytes";
  }
  return "unknown";
}

bool NetworkReader::ReadBool(bool& value) {
  std::uint8_t raw = 0;
  if (!ReadByte(raw)) return false;
  value = raw != 0;
  return true;
}

// The first byte is either the value or tells how much follows. 241 then 0 gives 240, 248 then 255
// gives 2287, and 249 then 0, 0 continues at 2288. The two bytes after 249 have the high byte
// first, unlike the longer forms.
bool NetworkReader::ReadVarUInt(std::uint64_t& value) {
  std::uint8_t first = 0;
  if (!ReadByte(first)) return false;
  if (first <= 240) {
    value = first;
    return true;
  }
  if (first <= 248) {
    std::uint8_t second = 0;
    if (!ReadByte(second)) return false;
    value = 240 + 256 * static_cast<std::uint64_t>(first - 241) + second;
    return true;
  }
  if (first == 249) {
    if (!Require(2)) return false;
    value = 2288 + 256 * static_cast<std::uint64_t>(data_[position_]) + data_[position_ + 1];
    position_ += 2;
    return true;
  }
  // 250 ... 255: the value in 3 ... 8 little-endian bytes.
  const std::size_t count = static_cast<std::size_t>(first) - 247;
  if (!Require(count)) return false;
  std::uint64_t result = 0;
  for (std::size_t i = 0; i < count; ++i) result |= static_cast<std::uint64_t>(data_[position_ + i]) << (8 * i);
  position_ += count;
  value = result;
  return true;
}

bool NetworkReader::ReadString(std::optional<std::string>& value) {
  std::uint16_t prefix = 0;
  if (!ReadUInt16(prefix)) return false;
  if (prefix == 0) {
    value.reset();
    return true;
  }
  // The prefix is the length plus one, which keeps an empty string (1) distinct from a missing one
  // (0).
  const std::size_t length = prefix - 1u;
  if (remaining() < length) return Fail(ReadError::ImpossibleLength);
  const std::string_view text(reinterpret_cast<const char*>(data_.data() + position_), length);
  if (!Utf8::IsValid(text)) return Fail(ReadError::InvalidUtf8);
  value.emplace(text);
  position_ += length;
  return true;
}

// The result is a view into the reader's data, not a copy, so it must not outlive that data.
bool NetworkReader::ReadBytes(std::size_t count, std::span<const std::uint8_t>& bytes) {
  if (!ok()) return false;
  if (remaining() < count) return Fail(ReadError::ImpossibleLength);
  bytes = data_.subspan(position_, count);
  position_ += count;
  return true;
}

bool NetworkReader::ReadBlock(std::optional<std::span<const std::uint8_t>>& bytes) {
  std::uint64_t prefix = 0;
  if (!ReadVarUInt(prefix)) return false;
  if (prefix == 0) {
    bytes.reset();
    return true;
  }
  // Compared in 64 bits before the cast, so a huge prefix cannot shrink into a plausible size_t.
  if (prefix - 1 > remaining()) return Fail(ReadError::ImpossibleLength);
  std::span<const std::uint8_t> content;
  ReadBytes(static_cast<std::size_t>(prefix - 1), content);
  bytes = content;
  return true;
}

}  // namespace net
