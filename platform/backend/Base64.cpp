/*
 * Converts between bytes and Base64 text through libsodium, with one variant per alphabet.
 */
#include "backend/Base64.h"

#include <sodium.h>

namespace backend {

namespace {

int VariantOf(Base64::Alphabet alphabet) {
  return alphabet == Base64::Alphabet::Standard ? sodium_base64_VARIANT_ORIGINAL : sodium_base64_VARIANT_URLSAFE_NO_PADDING;
}

}  // namespace

std::string Base64::Encode(const unsigned char* bytes, std::size_t size, Alphabet alphabet) {
  const int variant = VariantOf(alphabet);
  // The length includes the closing NUL: 3 bytes need 5 characters, 4 of text and the NUL, which
  // is cut off below.
  std::string text(sodium_base64_encoded_len(size, variant), '\0');
  sodium_bin2base64(text.data(), text.size(), bytes, size, variant);
  text.resize(text.find('\0'));
  return text;
}

std::optional<std::vector<unsigned char>> Base64::Decode(std::string_view text, Alphabet alphabet) {
  // The decoder must never be handed the null buffer of an empty vector.
  if (text.empty()) return std::nullopt;
  // Decoding never yields more bytes than there are characters (4 give at most 3), so this buffer
  // is large enough.
  std::vector<unsigned char> bytes(text.size());
  std::size_t size = 0;
  // With no ignore list and no end pointer, a foreign character or leftover text makes the call
  // fail.
  if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &size, nullptr, VariantOf(alphabet)) != 0) {
    return std::nullopt;
  }
  bytes.resize(size);
  return bytes;
}

}  // namespace backend
