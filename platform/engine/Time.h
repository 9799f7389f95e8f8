#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace engine {

// The frame clock of one runtime: scaled and unscaled time since the runtime started, the
// last frame's deltas and the number of frames begun.
class FrameClock {
 public:
  using WallClock = std::function<std::chrono::system_clock::time_point()>;

  double time() const { return time_; }
  double deltaTime() const { return deltaTime_; }
  double unscaledTime() const { return unscaledTime_; }
  double unscaledDeltaTime() const { return unscaledDeltaTime_; }
  double timeScale() const { return timeScale_; }
  void SetTimeScale(double scale) { timeScale_ = scale < 0 ? 0 : scale; }
  std::int64_t frameCount() const { return frameCount_; }

  // Begins a frame that lasted `unscaledDelta` seconds of real (or simulated) time.
  void BeginFrame(double unscaledDelta);

  // UTC wall clock; injectable so that tests control termination times and match dates.
  std::chrono::system_clock::time_point UtcNow() const { return wallClock_ ? wallClock_() : std::chrono::system_clock::now(); }
  void SetWallClock(WallClock clock) { wallClock_ = std::move(clock); }

 private:
  double time_ = 0;
  double deltaTime_ = 0;
  double unscaledTime_ = 0;
  double unscaledDeltaTime_ = 0;
  double timeScale_ = 1;
  std::int64_t frameCount_ = 0;
  WallClock wallClock_;
};

// Reads the clock of the process's current runtime.
class Time {
 public:
  static double time();
  static double deltaTime();
  static double unscaledTime();
  static double timeScale();
  static void SetTimeScale(double scale);
  static std::int64_t frameCount();
  static std::chrono::system_clock::time_point UtcNow();
};

}  // namespace engine
