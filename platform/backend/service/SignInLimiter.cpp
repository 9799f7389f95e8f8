/*
 * Keeps recent attempt times per key: Allow drops expired ones, counts the rest against the limit
 * and from time to time has Forget erase quiet keys.
 */
#include "backend/service/SignInLimiter.h"

namespace backend::service {

bool SignInLimiter::Allow(const std::string& key, Clock::time_point now) {
  // Sweep before taking the reference below, which erasing its key would leave dangling.
  if (now - lastSweep_ > window_) Forget(now);
  auto& times = attempts_[key];
  while (!times.empty() && now - times.front() >= window_) times.pop_front();
  // A refused attempt is not recorded, so retrying while blocked does not lengthen the wait.
  if (static_cast<int>(times.size()) >= limit_) return false;
  times.push_back(now);
  return true;
}

void SignInLimiter::Forget(Clock::time_point now) {
  lastSweep_ = now;
  for (auto it = attempts_.begin(); it != attempts_.end();) {
    if (it->second.empty() || now - it->second.back() >= window_) {
      it = attempts_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace backend::service
