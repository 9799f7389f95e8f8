#pragma once

#include <cstdint>
#include <string_view>

namespace net {

// The stable hash that names commands, remote calls and messages on the wire: 32-bit FNV-1a
// over the text's UTF-16 code units, each reduced to its low 8 bits. The text is given as
// UTF-8 and decoded to code units first (names and signatures are ASCII in practice).
class StableHash {
 public:
  static constexpr std::uint32_t kOffsetBasis = 0x811C9DC5u;
  static constexpr std::uint32_t kPrime = 0x01000193u;

  static constexpr std::uint32_t Of(std::string_view text) {
    std::uint32_t hash = kOffsetBasis;
    const auto mix = [&hash](std::uint32_t codeUnit) { hash = (hash ^ (codeUnit & 0xFFu)) * kPrime; };
    std::size_t i = 0;
    while (i < text.size()) {
      const std::uint32_t codePoint = DecodeAt(text, i);
      if (codePoint >= 0x10000u) {
        const std::uint32_t v = codePoint - 0x10000u;
        mix(0xD800u + (v >> 10));
        mix(0xDC00u + (v & 0x3FFu));
      } else {
        mix(codePoint);
      }
    }
    return hash;
  }

  // A command's or remote call's wire id: the low 16 bits of its signature's hash.
  static constexpr std::uint16_t CallWireId(std::uint32_t hash) { return static_cast<std::uint16_t>(hash & 0xFFFFu); }

  // A message's id: the hash of its type name folded to 16 bits.
  static constexpr std::uint16_t MessageId(std::string_view typeName) {
    const std::uint32_t hash = Of(typeName);
    return static_cast<std::uint16_t>((hash ^ (hash >> 16)) & 0xFFFFu);
  }

 private:
  // Decodes one code point at `i` and advances; a byte that starts no valid sequence stands
  // for itself (the hash stays defined for any input).
  static constexpr std::uint32_t DecodeAt(std::string_view text, std::size_t& i) {
    const auto byteAt = [&text](std::size_t k) { return static_cast<std::uint32_t>(static_cast<unsigned char>(text[k])); };
    const std::uint32_t lead = byteAt(i);
    std::size_t length = 1;
    std::uint32_t codePoint = lead;
    if (lead >= 0xC2u && lead <= 0xDFu) {
      length = 2;
      codePoint = lead & 0x1Fu;
    } else if (lead >= 0xE0u && lead <= 0xEFu) {
      length = 3;
      codePoint = lead & 0x0Fu;
    } else if (lead >= 0xF0u && lead <= 0xF4u) {
      length = 4;
      codePoint = lead & 0x07u;
    }
    if (length > 1) {
      if (i + length > text.size()) {
        ++i;
        return lead;
      }
      for (std::size_t k = 1; k < length; ++k) {
        const std::uint32_t next = byteAt(i + k);
        if ((next & 0xC0u) != 0x80u) {
          ++i;
          return lead;
        }
        codePoint = (codePoint << 6) | (next & 0x3Fu);
      }
    }
    i += length;
    return codePoint;
  }
};

}  // namespace net
