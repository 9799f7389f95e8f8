#include "net/detail/RefusalLimiter.h"

namespace net {

RefusalLimiter::Verdict RefusalLimiter::Refuse(const std::string& who, const std::string& line, engine::LogLevel level, double now,
                                               const RefusalLimits& limits) {
  ++total_;
  if (!allowance_) {
    allowance_.emplace(limits.burst, limits.perSecond, now);
    allowance_->TryTake(now);
    reportedAt_ = now;
    engine::Log::Write(level, line);
    return Verdict::Keep;
  }
  if (!allowance_->TryTake(now)) {
    Flush(who);
    engine::Log::Warning(who + " keeps sending refused messages (" + std::to_string(total_) + " in all); disconnecting");
    return Verdict::Drop;
  }
  ++unreported_;
  last_ = line;
  if (now - reportedAt_ >= limits.reportInterval) {
    reportedAt_ = now;
    Flush(who);
  }
  return Verdict::Keep;
}

void RefusalLimiter::Flush(const std::string& who) {
  if (unreported_ == 0) return;
  engine::Log::Warning(who + ": " + std::to_string(unreported_) + " more refused messages not logged one by one (the last: " + last_ + ")");
  unreported_ = 0;
}

}  // namespace net
