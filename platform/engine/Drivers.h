#pragma once

#include <atomic>
#include <chrono>
#include <functional>

namespace engine {

class Runtime;

// Steps a runtime by hand: tests advance simulated time frame by frame.
class ManualDriver {
 public:
  explicit ManualDriver(Runtime& runtime, double frameSeconds = 1.0 / 60) : runtime_(runtime), frameSeconds_(frameSeconds) {}

  void Step() { Step(frameSeconds_); }
  void Step(double deltaSeconds);
  void StepFrames(int frames);
  // Runs frames of the default length until at least `seconds` of unscaled time have passed.
  void StepSeconds(double seconds);

 private:
  Runtime& runtime_;
  double frameSeconds_;
};

// Runs a runtime at a fixed rate in real time until the application quits or `stop` is set,
// then notifies the components of the quit. Frames that fall behind are not made up: a late
// frame carries the real elapsed time.
class FixedRateDriver {
 public:
  using Clock = std::chrono::steady_clock;
  // What the driver does between two frames, until the next one is due. It may return early:
  // the next frame still starts no sooner than its time.
  using Wait = std::function<void(Clock::time_point nextFrame)>;

  FixedRateDriver(Runtime& runtime, double framesPerSecond) : runtime_(runtime), framesPerSecond_(framesPerSecond) {}

  // By default the driver sleeps between frames; a server serves its connections instead.
  void SetWait(Wait wait) { wait_ = std::move(wait); }

  // Returns the number of frames run.
  long Run(const std::atomic<bool>* stop = nullptr);

 private:
  Runtime& runtime_;
  double framesPerSecond_;
  Wait wait_;
};

}  // namespace engine
