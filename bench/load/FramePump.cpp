/*
 * Feeds the engine frames timed by the steady clock while the caller waits for a condition.
 */
#include "FramePump.h"

#include <thread>

#include "engine/Runtime.h"

FramePump::FramePump(engine::Runtime& runtime) : runtime_(runtime), last_(std::chrono::steady_clock::now()) {}

// The clock is read before the frame runs, so the time a frame takes is carried by the next one.
void FramePump::Step() {
  const auto now = std::chrono::steady_clock::now();
  runtime_.RunFrame(std::chrono::duration<double>(now - last_).count());
  last_ = now;
}

// The condition is tested before the deadline, so one that already holds succeeds even with 0
// seconds.
bool FramePump::Until(const std::function<bool()>& done, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    Step();
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  return true;
}
