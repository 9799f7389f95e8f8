#pragma once

namespace net {

// An allowance that refills at a steady rate up to a burst: each take spends one unit, and a take
// with less than one unit left is refused. Times are seconds of a steady clock.
class TokenBucket {
 public:
  TokenBucket(double burst, double perSecond, double now) : burst_(burst), perSecond_(perSecond), tokens_(burst), updatedAt_(now) {}

  // Spends one unit at `now`; false (nothing spent) when less than one is left.
  bool TryTake(double now);

 private:
  double burst_;
  double perSecond_;
  double tokens_;
  double updatedAt_;
};

}  // namespace net
