#pragma once

#include <chrono>
#include <functional>

namespace backend {

// The backend's UTC clock; tests step it by hand.
using Clock = std::function<std::chrono::system_clock::time_point()>;

inline Clock SystemClock() {
  return [] { return std::chrono::system_clock::now(); };
}

}  // namespace backend
