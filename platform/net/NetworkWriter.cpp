/*
 * Turns variable-length integers, strings and blocks whose length is known late into bytes in one
 * shared buffer. EncodeVarUInt picks the form by the size of the value and serves both plain
 * integers and the block lengths that EndBlock fills in afterwards. A rejected string records its
 * error and appends nothing.
 */
#include "net/NetworkWriter.h"

#include <array>

#include "net/detail/Utf8.h"

namespace net {

const char* WriteErrorName(WriteError error) {
  switch (error) {
    case WriteError::None: return "none";
    case WriteError::StringTooLong: return "a string over 65534 bytes";
    case WriteError::InvalidUtf8: return "text that is not UTF-8";
  }
  return "unknown";
}

namespace {

// Encodes `value` into `out`; returns the number of bytes.
std::size_t EncodeVarUInt(std::uint64_t value, std::array<std::uint8_t, 9>& out) {
  if (value <= 240) {
    out[0] = static_cast<std::uint8_t>(value);
    return 1;
  }
  if (value <= 2287) {
    // The first byte, 241 to 248, carries the high part and the second the low part: 500 gives 242
    // and 4.
    out[0] = static_cast<std::uint8_t>(241 + (value - 240) / 256);
    out[1] = static_cast<std::uint8_t>((value - 240) % 256);
    return 2;
  }
  if (value <= 67823) {
    out[0] = 249;
    out[1] = static_cast<std::uint8_t>((value - 2288) / 256);
    out[2] = static_cast<std::uint8_t>((value - 2288) % 256);
    return 3;
  }
  // 250 + k - 3 for k payload bytes, k = 3 ... 8.
  std::size_t payload = 3;
  while (payload < 8 && (value >> (8 * payload)) != 0) ++payload;
  out[0] = static_cast<std::uint8_t>(247 + payload);
  for (std::size_t i = 0; i < payload; ++i) out[1 + i] = static_cast<std::uint8_t>(value >> (8 * i));
  return payload + 1;
}

}  // namespace

void NetworkWriter::WriteVarUInt(std::uint64_t value) {
  if (value <= 240) {
    buffer_.push_back(static_cast<std::uint8_t>(value));
    return;
  }
  std::array<std::uint8_t, 9> bytes{};
  const std::size_t count = EncodeVarUInt(value, bytes);
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count));
}

bool NetworkWriter::WriteString(std::string_view text) {
  if (text.size() > kMaxStringBytes) {
    Fail(WriteError::StringTooLong);
    return false;
  }
  if (!Utf8::IsValid(text)) {
    Fail(WriteError::InvalidUtf8);
    return false;
  }
  // The count is one more than the length because 0 means the missing string: empty text writes 1,
  // and the longest text still fits as 65535.
  WriteUInt16(static_cast<std::uint16_t>(text.size() + 1));
  WriteBytes({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  return true;
}

void NetworkWriter::EndBlock(std::size_t mark) {
  const std::uint64_t length = buffer_.size() - mark - 1;
  std::array<std::uint8_t, 9> prefix{};
  const std::size_t count = EncodeVarUInt(length + 1, prefix);
  buffer_[mark] = prefix[0];
  // Only one byte was reserved, so 240 bytes of content (prefix 241, 1) move up by one. Marks
  // taken inside this block then go stale, so nested blocks must end innermost first.
  if (count > 1) {
    buffer_.insert(buffer_.begin() + static_cast<std::ptrdiff_t>(mark + 1), prefix.begin() + 1,
                   prefix.begin() + static_cast<std::ptrdiff_t>(count));
  }
}

}  // namespace net
