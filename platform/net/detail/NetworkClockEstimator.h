#pragma once

namespace net {

// Estimates the server's clock on a client from ping answers. Each answer gives the round
// trip and the server's clock at its middle; the offset from the local clock and the round
// trip are smoothed so that one slow answer moves the estimate little.
class NetworkClockEstimator {
 public:
  static constexpr double kSmoothing = 0.2;

  // A ping sent at `sentAt` (local clock) answered with the server's `serverTime`, received at `receivedAt`.
  void AddSample(double sentAt, double serverTime, double receivedAt);
  bool synchronized() const { return samples_ > 0; }
  // The server's clock at the local time `localTime`; the local time until the first answer.
  double ServerTimeAt(double localTime) const { return localTime + offset_; }
  double rtt() const { return rtt_; }
  void Reset();

 private:
  double offset_ = 0;
  double rtt_ = 0;
  int samples_ = 0;
};

}  // namespace net
