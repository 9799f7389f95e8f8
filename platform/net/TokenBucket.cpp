/*
 * Refills lazily inside each take, from the time elapsed since the latest one.
 */
#include "net/TokenBucket.h"

#include <algorithm>

namespace net {

bool TokenBucket::TryTake(double now) {
  // With burst 5, rate 2, 1 token left and 1.5 seconds passed, this gives min(5, 1 + 3) = 4.
  tokens_ = std::min(burst_, tokens_ + std::max(0.0, now - updatedAt_) * perSecond_);
  updatedAt_ = std::max(updatedAt_, now);
  if (tokens_ < 1) return false;
  tokens_ -= 1;
  return true;
}

}  // namespace net
