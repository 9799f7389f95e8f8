#pragma once

#include <bit>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace net {

// Why a writer stopped accepting values; the message it was building must not be sent.
enum class WriteError { None, StringTooLong, InvalidUtf8 };

const char* WriteErrorName(WriteError error);

// Appends values in the wire encodings: fixed-width values little-endian, variable-length
// unsigned and zig-zag integers, length-prefixed strings and byte blocks. A value that cannot
// be encoded (a string over 65534 bytes, text that is not UTF-8) marks the writer failed;
// senders check ok() before they send, so a failed message never leaves.
class NetworkWriter {
 public:
  static constexpr std::size_t kMaxStringBytes = 65534;

  void WriteByte(std::uint8_t value) { buffer_.push_back(value); }
  void WriteBool(bool value) { buffer_.push_back(value ? 1 : 0); }
  void WriteUInt16(std::uint16_t value) { WriteLittleEndian(value, 2); }
  void WriteInt16(std::int16_t value) { WriteLittleEndian(static_cast<std::uint16_t>(value), 2); }
  void WriteUInt32(std::uint32_t value) { WriteLittleEndian(value, 4); }
  void WriteUInt64(std::uint64_t value) { WriteLittleEndian(value, 8); }
  void WriteFloat(float value) { WriteLittleEndian(std::bit_cast<std::uint32_t>(value), 4); }
  void WriteDouble(double value) { WriteLittleEndian(std::bit_cast<std::uint64_t>(value), 8); }

  // 1 to 9 bytes by the size of the value.
  void WriteVarUInt(std::uint64_t value);
  // The 32-bit value zig-zag mapped (0, -1, 1, -2 ... become 0, 1, 2, 3 ...), then as above.
  void WriteVarInt(std::int32_t value) {
    const std::int64_t wide = value;
    WriteVarUInt(static_cast<std::uint64_t>((wide << 1) ^ (wide >> 63)));
  }

  // A ushort N then N - 1 bytes of UTF-8; returns false (and fails the writer) for text over
  // 65534 bytes or text that is not valid UTF-8.
  bool WriteString(std::string_view text);
  // N = 0: the missing string.
  void WriteNullString() { WriteUInt16(0); }

  void WriteBytes(std::span<const std::uint8_t> bytes) { buffer_.insert(buffer_.end(), bytes.begin(), bytes.end()); }
  // A byte block: its length plus one as a variable-length unsigned integer, then the bytes.
  void WriteBlock(std::span<const std::uint8_t> bytes) {
    WriteVarUInt(static_cast<std::uint64_t>(bytes.size()) + 1);
    WriteBytes(bytes);
  }

  // A block whose content is written in place: BeginBlock, the content, then EndBlock with the
  // mark that BeginBlock returned.
  std::size_t BeginBlock() {
    buffer_.push_back(0);
    return buffer_.size() - 1;
  }
  void EndBlock(std::size_t mark);

  // A section behind a 1-byte barrier holding its content length modulo 256.
  std::size_t BeginBarrier() { return BeginBlock(); }
  void EndBarrier(std::size_t mark) { buffer_[mark] = static_cast<std::uint8_t>((buffer_.size() - mark - 1) & 0xFFu); }

  void Fail(WriteError error) {
    if (error_ == WriteError::None) error_ = error;
  }
  bool ok() const { return error_ == WriteError::None; }
  WriteError error() const { return error_; }

  std::span<const std::uint8_t> data() const { return buffer_; }
  std::size_t size() const { return buffer_.size(); }
  // Empties the writer for reuse (keeps its capacity) and clears a failure.
  void Reset() {
    buffer_.clear();
    error_ = WriteError::None;
  }
  // Drops what was written after `size` bytes.
  void Truncate(std::size_t size) { buffer_.resize(size); }

 private:
  void WriteLittleEndian(std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) buffer_.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  }

  std::vector<std::uint8_t> buffer_;
  WriteError error_ = WriteError::None;
};

}  // namespace net
