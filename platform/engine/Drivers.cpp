/*
 * Advances a runtime frame by frame, either by simulated steps on request or paced against the
 * steady clock. The paced loop measures each delta from one wake-up to the next, so waiting time
 * is part of it.
 */
#include "engine/Drivers.h"

#include <chrono>
#include <thread>

#include "engine/Runtime.h"

namespace engine {

void ManualDriver::Step(double deltaSeconds) { runtime_.RunFrame(deltaSeconds); }

void ManualDriver::StepFrames(int frames) {
  for (int i = 0; i < frames; ++i) Step();
}

void ManualDriver::StepSeconds(double seconds) {
  double elapsed = 0;
  // The tolerance absorbs rounding: ten steps of 0.1 add up to just under 1.0 and would otherwise
  // cost an eleventh frame.
  while (elapsed + 1e-9 < seconds) {
    Step();
    elapsed += frameSeconds_;
  }
}

long FixedRateDriver::Run(const std::atomic<bool>* stop) {
  const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / framesPerSecond_));
  auto last = Clock::now();
  auto next = last;
  double delta = 1.0 / framesPerSecond_;
  long frames = 0;
  while (!runtime_.application().quitRequested() && !(stop != nullptr && stop->load())) {
    runtime_.RunFrame(delta);
    ++frames;
    next += period;
    auto now = Clock::now();
    // At 50 frames per second the period is 20 ms, so a schedule more than 100 ms late restarts
    // from now; smaller delays are caught up by shorter sleeps.
    if (next < now - period * 5) next = now;  // fell far behind: do not make up the frames
    if (wait_) wait_(next);
    std::this_thread::sleep_until(next);
    auto resumed = Clock::now();
    delta = std::chrono::duration<double>(resumed - last).count();
    last = resumed;
  }
  runtime_.NotifyApplicationQuit();
  return frames;
}

}  // namespace engine
