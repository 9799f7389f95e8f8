#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// The version number of the application: two unsigned 32-bit parts written
// "server.client". An immutable value: values come only from TryParseGameVersion or Undefined.
class GameVersion {
 public:
  // 0.0: the value of a version text that did not parse; below every other version.
  static const GameVersion Undefined;

  // Parses `versionStr` into `version` and answers true; on failure `version` receives Undefined
  // and the answer is false. The rules, in order:
  // 1. White space is removed from both ends: ASCII and Unicode white space alike.
  // 2. The text is split at every '.'; empty parts count as parts.
  // 3. There must be exactly two parts, and each must read as an unsigned 32-bit number the way
  //    the default integer parse reads one: optional ASCII white space (space, \t-\r), an optional
  //    sign, decimal digits (at least one, leading zeros allowed: "01.002" is 1.2), optional ASCII
  //    white space. "+1" and " 2 " are 1 and 2; a '-' is allowed only before a zero ("-0" is 0);
  //    the value is at most 4294967295.
  static bool TryParseGameVersion(std::string_view versionStr, GameVersion& version);

  std::uint32_t ServerVersion() const noexcept { return serverVersion; }
  std::uint32_t ClientVersion() const noexcept { return clientVersion; }

  // "{server}.{client}" in decimal, for example "1.12".
  std::string ToString() const;
  // Combines both parts.
  std::size_t GetHashCode() const noexcept;

  // Equal when both parts are equal.
  friend constexpr bool operator==(const GameVersion& a, const GameVersion& b) noexcept = default;
  // Ordered by serverVersion, then by clientVersion, both as unsigned numbers. Only < and > are
  // offered; 3.0 is neither above nor below 3.0.
  friend constexpr bool operator<(const GameVersion& a, const GameVersion& b) noexcept {
    return a.serverVersion < b.serverVersion ||
           (a.serverVersion == b.serverVersion && a.clientVersion < b.clientVersion);
  }
  friend constexpr bool operator>(const GameVersion& a, const GameVersion& b) noexcept { return b < a; }

 private:
  constexpr GameVersion(std::uint32_t serverVersion, std::uint32_t clientVersion) noexcept
      : serverVersion(serverVersion), clientVersion(clientVersion) {}

  std::uint32_t serverVersion;
  std::uint32_t clientVersion;
};

inline constexpr GameVersion GameVersion::Undefined{0u, 0u};

template <>
struct std::hash<GameVersion> {
  std::size_t operator()(const GameVersion& version) const noexcept { return version.GetHashCode(); }
};
