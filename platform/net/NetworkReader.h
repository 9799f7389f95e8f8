#pragma once

#include <bit>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace net {

class ObjectResolver;

// Why a read failed. Every failure is the sender's fault: the connection it came from is dropped.
enum class ReadError { None, EndOfData, ImpossibleLength, InvalidUtf8, InvalidValue, TrailingData };

const char* ReadErrorName(ReadError error);

// Reads values in the wire encodings from a byte span it does not own. Reads never pass the
// end: a read that would, a length that exceeds what is left, or text that is not UTF-8 fails
// the reader, and every read after a failure fails too, so a handler may read all its fields
// and test ok() once. Object references are resolved through the resolver given at
// construction (none: every reference reads as none).
class NetworkReader {
 public:
  explicit NetworkReader(std::span<const std::uint8_t> data, const ObjectResolver* objects = nullptr)
      : data_(data), objects_(objects) {}

  bool ReadByte(std::uint8_t& value) {
    if (!Require(1)) return false;
    value = data_[position_++];
    return true;
  }
  bool ReadBool(bool& value);
  bool ReadUInt16(std::uint16_t& value) { return ReadLittleEndian(value); }
  bool ReadInt16(std::int16_t& value) {
    std::uint16_t raw = 0;
    if (!ReadLittleEndian(raw)) return false;
    value = static_cast<std::int16_t>(raw);
    return true;
  }
  bool ReadUInt32(std::uint32_t& value) { return ReadLittleEndian(value); }
  bool ReadUInt64(std::uint64_t& value) { return ReadLittleEndian(value); }
  bool ReadFloat(float& value) {
    std::uint32_t raw = 0;
    if (!ReadLittleEndian(raw)) return false;
    value = std::bit_cast<float>(raw);
    return true;
  }
  bool ReadDouble(double& value) {
    std::uint64_t raw = 0;
    if (!ReadLittleEndian(raw)) return false;
    value = std::bit_cast<double>(raw);
    return true;
  }

  // Every first byte is valid; the value takes as many bytes as the first byte says.
  bool ReadVarUInt(std::uint64_t& value);
  // The zig-zag integer, truncated to 32 bits.
  bool ReadVarInt(std::int32_t& value) {
    std::uint64_t raw = 0;
    if (!ReadVarUInt(raw)) return false;
    value = static_cast<std::int32_t>(static_cast<std::uint32_t>((raw >> 1) ^ (0 - (raw & 1))));
    return true;
  }

  // A missing string reads as nullopt.
  bool ReadString(std::optional<std::string>& value);
  bool ReadBytes(std::size_t count, std::span<const std::uint8_t>& bytes);
  // A byte block; a missing block (length prefix 0) reads as nullopt.
  bool ReadBlock(std::optional<std::span<const std::uint8_t>>& bytes);

  // Fails the reader (for checks of the reader's own caller, such as an unknown enum member
  // that must be refused); returns false.
  bool Fail(ReadError error) {
    if (error_ == ReadError::None) error_ = error;
    return false;
  }
  // Fails with TrailingData when bytes are left over.
  bool ExpectEnd() { return remaining() == 0 || Fail(ReadError::TrailingData); }

  bool ok() const { return error_ == ReadError::None; }
  ReadError error() const { return error_; }
  std::size_t position() const { return position_; }
  std::size_t remaining() const { return data_.size() - position_; }
  const ObjectResolver* objects() const { return objects_; }

 private:
  bool Require(std::size_t count) {
    if (error_ != ReadError::None) return false;
    if (remaining() < count) return Fail(ReadError::EndOfData);
    return true;
  }
  template <class T>
  bool ReadLittleEndian(T& value) {
    if (!Require(sizeof(T))) return false;
    T result = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) result = static_cast<T>(result | (static_cast<T>(data_[position_ + i]) << (8 * i)));
    position_ += sizeof(T);
    value = result;
    return true;
  }

  std::span<const std::uint8_t> data_;
  std::size_t position_ = 0;
  const ObjectResolver* objects_;
  ReadError error_ = ReadError::None;
};

}  // namespace net
