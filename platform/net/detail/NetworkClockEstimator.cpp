/*
 * Turns ping answers into a smoothed clock offset and round trip, taking the first sample whole.
 */
#include "net/detail/NetworkClockEstimator.h"

#include <algorithm>

namespace net {

void NetworkClockEstimator::AddSample(double sentAt, double serverTime, double receivedAt) {
  const double roundTrip = std::max(0.0, receivedAt - sentAt);
  // Sent at 10, received at 10.2, server time 50: the offset is 50 + 0.1 - 10.2 = 39.9.
  const double offset = serverTime + roundTrip / 2 - receivedAt;
  if (samples_ == 0) {
    offset_ = offset;
    rtt_ = roundTrip;
  } else {
    offset_ += kSmoothing * (offset - offset_);
    rtt_ += kSmoothing * (roundTrip - rtt_);
  }
  ++samples_;
}

void NetworkClockEstimator::Reset() {
  offset_ = 0;
  rtt_ = 0;
  samples_ = 0;
}

}  // namespace net
