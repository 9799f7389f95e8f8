#pragma once

namespace net {

// The process's network clock in seconds: the active server's clock, or on a client the
// active client's estimate of it (delayed by its timeline buffer); with neither, the engine's
// unscaled time.
class NetworkClock {
 public:
  static double time();
  // The active client's round trip in seconds; 0 on a server or without a client.
  static double rtt();
};

}  // namespace net
