#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "net/Transport.h"

namespace net {

// Cuts a received byte stream into messages, each framed as a 4-byte little-endian length and
// then that many bytes. Bytes may arrive split anywhere. A frame that announces more than the
// limit stops the reader for good: the stream can no longer be trusted.
class FrameReader {
 public:
  static constexpr std::size_t kHeaderSize = 4;

  explicit FrameReader(std::size_t maxMessageSize = kMaxMessageSize) : maxMessageSize_(maxMessageSize) {}

  // Calls `onMessage(std::vector<std::uint8_t>&&)` for every message completed by `bytes`.
  // Returns false once a frame has announced an oversize message (see refusedLength()).
  template <typename OnMessage>
  bool Feed(std::span<const std::uint8_t> bytes, OnMessage&& onMessage) {
    FeedSome(bytes, SIZE_MAX, std::forward<OnMessage>(onMessage));
    return !failed_;
  }
  // As Feed, but stops once `maxMessages` messages have been delivered. Returns how many bytes of
  // `bytes` it took: all of them, unless it stopped there or failed.
  template <typename OnMessage>
  std::size_t FeedSome(std::span<const std::uint8_t> bytes, std::size_t maxMessages, OnMessage&& onMessage);

  bool failed() const { return failed_; }
  // The length the refused frame announced.
  std::uint32_t refusedLength() const { return length_; }

 private:
  // Takes header bytes from the front of `bytes`; true once the header is whole and accepted.
  bool ReadHeader(std::span<const std::uint8_t>& bytes);

  std::size_t maxMessageSize_;
  std::uint8_t header_[kHeaderSize] = {};
  std::size_t headerFill_ = 0;
  std::uint32_t length_ = 0;
  std::vector<std::uint8_t> message_;
  bool failed_ = false;
};

template <typename OnMessage>
std::size_t FrameReader::FeedSome(std::span<const std::uint8_t> bytes, std::size_t maxMessages, OnMessage&& onMessage) {
  const std::size_t offered = bytes.size();
  for (std::size_t delivered = 0; !failed_ && delivered < maxMessages; ++delivered) {
    if (headerFill_ < kHeaderSize && !ReadHeader(bytes)) break;
    if (failed_) break;
    const std::size_t take = std::min<std::size_t>(length_ - message_.size(), bytes.size());
    message_.insert(message_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(take));
    bytes = bytes.subspan(take);
    if (message_.size() < length_) break;
    headerFill_ = 0;
    onMessage(std::move(message_));
    message_ = {};
  }
  return offered - bytes.size();
}

}  // namespace net
