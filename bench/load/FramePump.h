#pragma once

#include <chrono>
#include <functional>

namespace engine {
class Runtime;
}

// Runs the driver's engine frames in real time while it waits: backend results and the
// clients' frame clock need them.
class FramePump {
 public:
  explicit FramePump(engine::Runtime& runtime);

  // One frame carrying the real time since the last one.
  void Step();
  // Frames until `done` holds; false once `seconds` have passed without it.
  bool Until(const std::function<bool()>& done, double seconds);

 private:
  engine::Runtime& runtime_;
  std::chrono::steady_clock::time_point last_;
};
