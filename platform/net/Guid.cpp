/*
 * Reads, creates and writes GUIDs, keeping the bytes in the order of their digits in the text, so
 * ToString gives back what Parse read.
 */
#include "net/Guid.h"

#include "engine/HexDigits.h"
#include "engine/Random.h"

namespace net {

std::optional<Guid> Guid::Parse(std::string_view text) {
  if (text.size() >= 2 && text.front() == '{' && text.back() == '}') text = text.substr(1, text.size() - 2);
  const bool hyphenated = text.size() == 36;
  if (!hyphenated && text.size() != 32) return std::nullopt;
  std::array<std::uint8_t, 16> bytes{};
  std::size_t digit = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (hyphenated && (i == 8 || i == 13 || i == 18 || i == 23)) {
      if (text[i] != '-') return std::nullopt;
      continue;
    }
    const int value = engine::HexDigits::Value(text[i]);
    if (value < 0) return std::nullopt;
    // The first digit of a pair fills the high half: "0f" gives 0, then 15, so the byte becomes
    // 0x0F.
    bytes[digit / 2] = static_cast<std::uint8_t>(bytes[digit / 2] | (digit % 2 == 0 ? value << 4 : value));
    ++digit;
  }
  return Guid(bytes);
}

Guid Guid::NewGuid() {
  std::array<std::uint8_t, 16> bytes{};
  for (auto& byte : bytes) byte = static_cast<std::uint8_t>(engine::Random::Range(0, 256));
  // Byte 6 carries the version and byte 8 the variant: 0xAB becomes 0x4B, and 0xC5 becomes 0x85.
  // With these bits set the result cannot be the empty GUID.
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
  return Guid(bytes);
}

std::string Guid::ToString() const {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(36);
  for (std::size_t i = 0; i < bytes_.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
    text.push_back(kDigits[bytes_[i] >> 4]);
    text.push_back(kDigits[bytes_[i] & 0x0F]);
  }
  return text;
}

}  // namespace net
