#pragma once

#include <chrono>
#include <functional>

namespace net {

// The clock the TLS transports measure their timeouts with: the steady clock, unless a test
// installs a source it steps by hand.
class TlsClock {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  using Source = std::function<TimePoint()>;

  TlsClock() = default;
  explicit TlsClock(Source source) : source_(std::move(source)) {}

  TimePoint now() const { return source_ ? source_() : std::chrono::steady_clock::now(); }

 private:
  Source source_;
};

}  // namespace net
