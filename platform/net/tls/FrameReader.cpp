#include "net/tls/FrameReader.h"

#include <cstring>

namespace net {

namespace {
// A peer that announces a large message gets memory as its bytes arrive, not up front.
constexpr std::size_t kInitialReserve = 64 * 1024;
}  // namespace

bool FrameReader::ReadHeader(std::span<const std::uint8_t>& bytes) {
  const std::size_t take = std::min(kHeaderSize - headerFill_, bytes.size());
  std::memcpy(header_ + headerFill_, bytes.data(), take);
  headerFill_ += take;
  bytes = bytes.subspan(take);
  if (headerFill_ < kHeaderSize) return false;
  length_ = static_cast<std::uint32_t>(header_[0]) | static_cast<std::uint32_t>(header_[1]) << 8 |
            static_cast<std::uint32_t>(header_[2]) << 16 | static_cast<std::uint32_t>(header_[3]) << 24;
  if (length_ > maxMessageSize_) {
    failed_ = true;
    return false;
  }
  message_.reserve(std::min<std::size_t>(length_, kInitialReserve));
  return true;
}

}  // namespace net
