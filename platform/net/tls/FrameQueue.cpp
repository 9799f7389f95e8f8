#include "net/tls/FrameQueue.h"

#include <utility>

namespace net {

namespace {
// A buffer that grew past this for a burst (a join's spawns, one huge message) is released once
// written rather than kept for the connection's lifetime: thousands of connections each keeping
// their largest burst twice is most of a seated connection's memory, while the steady flow of
// deltas (a few hundred bytes a write) stays well under it and allocates nothing.
constexpr std::size_t kRetainedCapacity = 4 * 1024;
}  // namespace

void FrameQueue::Append(std::span<const std::uint8_t> message) {
  const auto length = static_cast<std::uint32_t>(message.size());
  const std::uint8_t header[4] = {static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8),
                                  static_cast<std::uint8_t>(length >> 16), static_cast<std::uint8_t>(length >> 24)};
  pending_.insert(pending_.end(), header, header + 4);
  pending_.insert(pending_.end(), message.begin(), message.end());
}

std::span<const std::uint8_t> FrameQueue::BeginWrite() {
  if (writing_ || pending_.empty()) return {};
  std::swap(pending_, inFlight_);
  writing_ = true;
  return inFlight_;
}

void FrameQueue::EndWrite() {
  writing_ = false;
  if (inFlight_.capacity() > kRetainedCapacity) {
    inFlight_ = {};
  } else {
    inFlight_.clear();
  }
}

}  // namespace net
