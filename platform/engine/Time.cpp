/*
 * Advances scaled and unscaled time together, and forwards the static Time calls to the current
 * runtime's clock, which aborts the process when no runtime exists.
 */
#include "engine/Time.h"

#include "engine/Runtime.h"

namespace engine {

void FrameClock::BeginFrame(double unscaledDelta) {
  // A negative delta still counts as a frame but moves no time.
  if (unscaledDelta < 0) unscaledDelta = 0;
  ++frameCount_;
  unscaledDeltaTime_ = unscaledDelta;
  unscaledTime_ += unscaledDelta;
  // At scale 0.5 a delta of 0.02 adds 0.01. A scale changed during a frame takes effect at the
  // next one.
  deltaTime_ = unscaledDelta * timeScale_;
  time_ += deltaTime_;
}

double Time::time() { return Runtime::Current().clock().time(); }
double Time::deltaTime() { return Runtime::Current().clock().deltaTime(); }
double Time::unscaledTime() { return Runtime::Current().clock().unscaledTime(); }
double Time::timeScale() { return Runtime::Current().clock().timeScale(); }
void Time::SetTimeScale(double scale) { Runtime::Current().clock().SetTimeScale(scale); }
std::int64_t Time::frameCount() { return Runtime::Current().clock().frameCount(); }
std::chrono::system_clock::time_point Time::UtcNow() { return Runtime::Current().clock().UtcNow(); }

}  // namespace engine
