#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace net {

// A 128-bit globally unique id, as match ids and table ids are. Kept in the order of its
// text form; the empty GUID (all zero) is "no match".
class Guid {
 public:
  constexpr Guid() = default;
  explicit constexpr Guid(const std::array<std::uint8_t, 16>& bytes) : bytes_(bytes) {}

  // Accepts the 32 hex digits with or without the four hyphens of the standard form, optionally
  // in braces; any letter case. Nullopt for anything else.
  static std::optional<Guid> Parse(std::string_view text);
  // A random (version 4) GUID from the engine's random source.
  static Guid NewGuid();

  // The standard hyphenated form in lowercase ("0f8fad5b-d9cb-469f-a165-70867728950e").
  std::string ToString() const;
  bool IsEmpty() const { return *this == Guid(); }
  const std::array<std::uint8_t, 16>& bytes() const { return bytes_; }

  friend auto operator<=>(const Guid&, const Guid&) = default;

 private:
  std::array<std::uint8_t, 16> bytes_{};
};

}  // namespace net

template <>
struct std::hash<net::Guid> {
  std::size_t operator()(const net::Guid& guid) const noexcept {
    std::uint64_t hash = 1469598103934665603ull;
    for (std::uint8_t byte : guid.bytes()) hash = (hash ^ byte) * 1099511628211ull;
    return static_cast<std::size_t>(hash);
  }
};
