#pragma once

#include <cstddef>

#include <asio/io_context.hpp>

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

}  // namespace net
