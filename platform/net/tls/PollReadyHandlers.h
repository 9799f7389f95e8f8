#pragma once

#include <cstddef>

#include <asio/io_context.hpp>

#include "net/tls/TlsClock.h"

namespace net {

// Runs the handlers that are ready, without blocking, but at most this many per poll: asio's own
// poll goes on for as long as new handlers keep becoming ready, so a peer that never stops
// sending could otherwise hold the frame loop (and grow its event list) without end.
inline constexpr std::size_t kMaxHandlersPerPoll = 50'000;

inline std::size_t PollReadyHandlers(asio::io_context& io) {
  std::size_t ran = 0;
  while (ran < kMaxHandlersPerPoll && io.poll_one() != 0) ++ran;
  return ran;
}

// As above, and stops once `deadline` has passed: what is still ready runs in the next poll.
inline std::size_t PollReadyHandlers(asio::io_context& io, const TlsClock& clock, TlsClock::TimePoint deadline) {
  std::size_t ran = 0;
  while (ran < kMaxHandlersPerPoll && clock.now() < deadline && io.poll_one() != 0) ++ran;
  return ran;
}

}  // namespace net
