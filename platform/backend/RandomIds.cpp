/*
 * Draws ids, raw bytes and GUIDs from libsodium's random generator; NewGuid() formats what Bytes()
 * returns.
 */
#include "backend/RandomIds.h"

#include <sodium.h>

#include <cstdio>

namespace backend {

std::string RandomIds::NewId(std::size_t length) {
  static constexpr char kAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  std::string id(length, '0');
  // The - 1 leaves out the literal's closing NUL, and randombytes_uniform avoids the bias that a
  // plain remainder would give.
  for (char& c : id) c = kAlphabet[randombytes_uniform(sizeof kAlphabet - 1)];
  return id;
}

std::vector<unsigned char> RandomIds::Bytes(std::size_t count) {
  std::vector<unsigned char> bytes(count);
  randombytes_buf(bytes.data(), bytes.size());
  return bytes;
}

std::string RandomIds::NewGuid() {
  auto b = Bytes(16);
  // Fixes the version and variant bits: b[6] = 0xA7 becomes 0x47 and b[8] = 0xFF becomes 0xBF, so
  // 122 bits stay random.
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
  char text[37];
  std::snprintf(text, sizeof text, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0], b[1], b[2], b[3], b[4], b[5],
                b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
  return text;
}

}  // namespace backend
