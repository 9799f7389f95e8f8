#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace net {

// The outgoing side of one connection: messages are framed into one pending buffer, and
// everything pending when a write begins goes out in that one write. The two buffers swap
// roles and keep a few KiB of capacity, so a steady flow of small messages allocates nothing
// and a burst's buffer goes once it is written.
class FrameQueue {
 public:
  void Append(std::span<const std::uint8_t> message);

  bool pending() const { return !pending_.empty(); }
  bool writing() const { return writing_; }
  // Bytes appended and not yet written, frame headers included.
  std::size_t queuedBytes() const { return pending_.size() + inFlight_.size(); }

  // Moves everything appended so far into the in-flight buffer and returns it; empty when
  // nothing is pending or a write is already in flight.
  std::span<const std::uint8_t> BeginWrite();
  // The in-flight buffer has been written (or abandoned).
  void EndWrite();

 private:
  std::vector<std::uint8_t> pending_;
  std::vector<std::uint8_t> inFlight_;
  bool writing_ = false;
};

}  // namespace net
