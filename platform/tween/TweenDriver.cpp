/*
 * Finds the runtime's kept driver component, or makes it on first use with that runtime's clock.
 */
#include "tween/TweenDriver.h"

#include "engine/KeptComponent.h"

namespace tween {

TweenDriver* TweenDriver::Find(engine::Runtime& runtime) { return engine::FindKeptComponent<TweenDriver>(runtime); }

TweenDriver& TweenDriver::Of(engine::Runtime& runtime) {
  return engine::KeptComponent<TweenDriver>(runtime, "TweenDriver", runtime.clock());
}

}  // namespace tween
