/*
 * Parses, writes and hashes two-part versions. TryParseGameVersion trims the text, splits it at
 * its only dot and passes each half to TryParsePart, storing a version only when both halves
 * parse.
 */
#include "Core/GameVersion.h"

#include <limits>

#include "ui/Utf8.h"

namespace {

// Compares characters directly, so the answer does not depend on the C locale as isspace does.
constexpr bool IsAsciiWhiteSpace(char c) noexcept {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view TrimAscii(std::string_view text) noexcept {
  while (!text.empty() && IsAsciiWhiteSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsAsciiWhiteSpace(text.back())) text.remove_suffix(1);
  return text;
}

// Writes value only on success. Trimming each part again lets "1 . 2" read as 1.2.
bool TryParsePart(std::string_view text, std::uint32_t& value) noexcept {
  text = TrimAscii(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return false;
  std::uint64_t result = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    result = result * 10 + static_cast<std::uint64_t>(c - '0');
    // Checked after each digit, so result is at most 4294967295 before the next multiplication and
    // cannot overflow 64 bits.
    if (result > std::numeric_limits<std::uint32_t>::max()) return false;
  }
  if (negative && result != 0) return false;
  value = static_cast<std::uint32_t>(result);
  return true;
}

}  // namespace

bool GameVersion::TryParseGameVersion(std::string_view versionStr, GameVersion& version) {
  // Set first, so that each failing return below leaves Undefined.
  version = Undefined;
  const std::string_view text = ui::Utf8::Trim(versionStr);
  const std::size_t dot = text.find('.');
  if (dot == std::string_view::npos) return false;
  const std::string_view first = text.substr(0, dot);
  const std::string_view second = text.substr(dot + 1);
  if (second.find('.') != std::string_view::npos) return false;  // three parts or more

  std::uint32_t server = 0;
  std::uint32_t client = 0;
  if (!TryParsePart(first, server) || !TryParsePart(second, client)) return false;
  version = GameVersion(server, client);
  return true;
}

std::string GameVersion::ToString() const { return std::to_string(serverVersion) + "." + std::to_string(clientVersion); }

std::size_t GameVersion::GetHashCode() const noexcept {
  // Server part in the high half, client part in the low: 1.2 packs to 4294967298, and different
  // versions never share a packed key.
  return std::hash<std::uint64_t>{}((static_cast<std::uint64_t>(serverVersion) << 32) | clientVersion);
}
