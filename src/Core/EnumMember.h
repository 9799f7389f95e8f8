#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>

// One member of one of the system's enumerations: its value, its name as the game writes it,
// and its display name (empty when the member carries none).
//
// Each enumeration of Core keeps a constexpr table of these beside its definition
// (`TableGameModeMembers`, `CardsEnumMembers`, ...) and answers three plain functions from it:
// - `GetName(value)`: the member's name, or an empty view when `value` names no member;
// - `ToString(value)`: the member's name, or the value's number in decimal when it names none
//   (as the class library's enumeration text does);
// - `GetDisplayName(value)`: the member's display name, else its name, else the value's number in
//   decimal.
// The helpers below are what those functions share.
template <typename E>
struct EnumMember {
  E value;
  std::string_view name;
  std::string_view displayName{};
};

// The table entry of `value`, or nullptr when it names no member. Dense tables whose entry i has
// value i are answered by one index; other tables are searched.
template <typename E, std::size_t N>
constexpr const EnumMember<E>* FindEnumMember(const std::array<EnumMember<E>, N>& members, E value) noexcept {
  using U = std::underlying_type_t<E>;
  const auto index = static_cast<std::size_t>(static_cast<U>(value));
  if (index < N && members[index].value == value) return &members[index];
  for (const EnumMember<E>& member : members) {
    if (member.value == value) return &member;
  }
  return nullptr;
}

// The value's number in decimal ("7"), whatever its underlying type.
template <typename E>
std::string EnumNumberText(E value) {
  using U = std::underlying_type_t<E>;
  if constexpr (std::is_signed_v<U>) {
    return std::to_string(static_cast<long long>(static_cast<U>(value)));
  } else {
    return std::to_string(static_cast<unsigned long long>(static_cast<U>(value)));
  }
}

template <typename E, std::size_t N>
constexpr std::string_view EnumName(const std::array<EnumMember<E>, N>& members, E value) noexcept {
  const EnumMember<E>* member = FindEnumMember(members, value);
  return member != nullptr ? member->name : std::string_view{};
}

template <typename E, std::size_t N>
std::string EnumToString(const std::array<EnumMember<E>, N>& members, E value) {
  const EnumMember<E>* member = FindEnumMember(members, value);
  return member != nullptr ? std::string(member->name) : EnumNumberText(value);
}

template <typename E, std::size_t N>
std::string EnumDisplayName(const std::array<EnumMember<E>, N>& members, E value) {
  const EnumMember<E>* member = FindEnumMember(members, value);
  if (member == nullptr) return EnumNumberText(value);
  return std::string(member->displayName.empty() ? member->name : member->displayName);
}
