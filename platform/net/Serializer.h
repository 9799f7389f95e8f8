#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>

#include "net/NetworkReader.h"
#include "net/NetworkWriter.h"
#include "net/OleDate.h"

namespace net {

// The one writer and reader of a type, used by every synchronized field, command and remote
// call argument and message field of that type. Specialize it for a type to register its
// encoding:
//   template <> struct net::Serializer<MyType> {
//     static void Write(net::NetworkWriter& writer, const MyType& value);
//     static bool Read(net::NetworkReader& reader, MyType& value);  // false: the reader failed
//   };
// There is deliberately no default: a type without a registered encoding does not compile.
template <class T>
struct Serializer;

template <class T>
concept Serializable = requires(NetworkWriter& writer, NetworkReader& reader, const T& in, T& out) {
  Serializer<T>::Write(writer, in);
  { Serializer<T>::Read(reader, out) } -> std::same_as<bool>;
};

template <Serializable T>
void Write(NetworkWriter& writer, const T& value) {
  Serializer<T>::Write(writer, value);
}
template <Serializable T>
bool Read(NetworkReader& reader, T& value) {
  return Serializer<T>::Read(reader, value);
}

// Encodings for enums, to derive specializations from. A reader takes any number unchanged,
// also one that names no member.
template <class E>
  requires std::is_enum_v<E> && (sizeof(E) == 1)
struct ByteEnumSerializer {
  static void Write(NetworkWriter& writer, E value) { writer.WriteByte(static_cast<std::uint8_t>(value)); }
  static bool Read(NetworkReader& reader, E& value) {
    std::uint8_t raw = 0;
    if (!reader.ReadByte(raw)) return false;
    value = static_cast<E>(raw);
    return true;
  }
};
template <class E>
  requires std::is_enum_v<E> && (sizeof(E) == 2)
struct UInt16EnumSerializer {
  static void Write(NetworkWriter& writer, E value) { writer.WriteUInt16(static_cast<std::uint16_t>(value)); }
  static bool Read(NetworkReader& reader, E& value) {
    std::uint16_t raw = 0;
    if (!reader.ReadUInt16(raw)) return false;
    value = static_cast<E>(raw);
    return true;
  }
};

template <>
struct Serializer<bool> {
  static void Write(NetworkWriter& writer, bool value) { writer.WriteBool(value); }
  static bool Read(NetworkReader& reader, bool& value) { return reader.ReadBool(value); }
};
// byte
template <>
struct Serializer<std::uint8_t> {
  static void Write(NetworkWriter& writer, std::uint8_t value) { writer.WriteByte(value); }
  static bool Read(NetworkReader& reader, std::uint8_t& value) { return reader.ReadByte(value); }
};
// short: 2 bytes, two's complement
template <>
struct Serializer<std::int16_t> {
  static void Write(NetworkWriter& writer, std::int16_t value) { writer.WriteInt16(value); }
  static bool Read(NetworkReader& reader, std::int16_t& value) { return reader.ReadInt16(value); }
};
// ushort: 2 bytes
template <>
struct Serializer<std::uint16_t> {
  static void Write(NetworkWriter& writer, std::uint16_t value) { writer.WriteUInt16(value); }
  static bool Read(NetworkReader& reader, std::uint16_t& value) { return reader.ReadUInt16(value); }
};
// int: variable-length zig-zag
template <>
struct Serializer<std::int32_t> {
  static void Write(NetworkWriter& writer, std::int32_t value) { writer.WriteVarInt(value); }
  static bool Read(NetworkReader& reader, std::int32_t& value) { return reader.ReadVarInt(value); }
};
// 64-bit unsigned: variable-length
template <>
struct Serializer<std::uint64_t> {
  static void Write(NetworkWriter& writer, std::uint64_t value) { writer.WriteVarUInt(value); }
  static bool Read(NetworkReader& reader, std::uint64_t& value) { return reader.ReadVarUInt(value); }
};
template <>
struct Serializer<float> {
  static void Write(NetworkWriter& writer, float value) { writer.WriteFloat(value); }
  static bool Read(NetworkReader& reader, float& value) { return reader.ReadFloat(value); }
};
template <>
struct Serializer<double> {
  static void Write(NetworkWriter& writer, double value) { writer.WriteDouble(value); }
  static bool Read(NetworkReader& reader, double& value) { return reader.ReadDouble(value); }
};
// A string that may be missing. (Out of line: GCC 12 warns falsely about inlined optional strings.)
template <>
struct Serializer<std::optional<std::string>> {
  static void Write(NetworkWriter& writer, const std::optional<std::string>& value);
  static bool Read(NetworkReader& reader, std::optional<std::string>& value);
};
// A string that is never missing: a missing one on the wire reads as empty.
template <>
struct Serializer<std::string> {
  static void Write(NetworkWriter& writer, const std::string& value);
  static bool Read(NetworkReader& reader, std::string& value);
};
// Date-time: an OLE Automation date in a double.
template <>
struct Serializer<OleDate::DateTime> {
  static void Write(NetworkWriter& writer, OleDate::DateTime value) { writer.WriteDouble(OleDate::FromDateTime(value)); }
  static bool Read(NetworkReader& reader, OleDate::DateTime& value) {
    double raw = 0;
    if (!reader.ReadDouble(raw)) return false;
    const auto converted = OleDate::ToDateTime(raw);
    if (!converted) return reader.Fail(ReadError::InvalidValue);
    value = *converted;
    return true;
  }
};

}  // namespace net
