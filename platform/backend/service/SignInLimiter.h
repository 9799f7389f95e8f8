#pragma once

#include <chrono>
#include <deque>
#include <map>
#include <string>

namespace backend::service {

// At most `limit` attempts per key in any window of `window`; forgets quiet keys.
class SignInLimiter {
 public:
  using Clock = std::chrono::steady_clock;

  SignInLimiter(int limit, std::chrono::seconds window) : limit_(limit), window_(window) {}

  // Counts the attempt when it is allowed.
  bool Allow(const std::string& key, Clock::time_point now);

 private:
  void Forget(Clock::time_point now);

  int limit_;
  std::chrono::seconds window_;
  std::map<std::string, std::deque<Clock::time_point>> attempts_;
  Clock::time_point lastSweep_{};
};

}  // namespace backend::service
