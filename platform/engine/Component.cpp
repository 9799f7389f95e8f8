/*
 * Drives a component's life through flags that keep its callbacks paired and run at most once
 * where they must. Enabling, waking and changes of the owner's active state all meet in
 * SyncEnabledState, while destruction takes its own path and also stops the component's routines.
 */
#include "engine/Component.h"

#include "engine/Log.h"
#include "engine/Runtime.h"

namespace engine {

Component::~Component() = default;

const std::string& Component::name() const { return owner_->name(); }

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  SyncEnabledState();
}

// Does nothing before Awake, so OnEnable can't come first; RunAwake calls it again afterwards. The
// flag changes before the callback, so a callback that calls SetEnabled sees the new state and the
// calls stay paired.
void Component::SyncEnabledState() {
  if (!awoken_ || destroyed_) return;
  bool shouldBeEnabled = isActiveAndEnabled() && IsAlive();
  if (shouldBeEnabled && !enableCalled_) {
    enableCalled_ = true;
    OnEnable();
  } else if (!shouldBeEnabled && enableCalled_) {
    enableCalled_ = false;
    OnDisable();
  }
}

void Component::RunAwake() {
  if (awoken_ || destroyed_) return;
  awoken_ = true;
  Awake();
  SyncEnabledState();
}

// OnDisable is called directly because SyncEnabledState returns once destroyed_ is set. A
// component that never awoke gets no OnDestroy.
void Component::RunDestroy() {
  if (destroyed_) return;
  destroyed_ = true;
  if (enableCalled_) {
    enableCalled_ = false;
    OnDisable();
  }
  if (awoken_) OnDestroy();
  // Stopped last, so routines started before or during the callbacks end too.
  runtime().routines().StopAllOf(*this);
}

RoutineHandle Component::StartRoutine(Routine routine) {
  if (!IsAlive() || !owner_->activeInHierarchy()) {
    Log::Warning("Routine couldn't be started because the game object '" + owner_->name() + "' is inactive");
    return {};
  }
  return runtime().routines().Start(*this, std::move(routine));
}

RoutineHandle Component::StartRoutineBody(std::function<Routine()> body) {
  if (!IsAlive() || !owner_->activeInHierarchy()) {
    Log::Warning("Routine couldn't be started because the game object '" + owner_->name() + "' is inactive");
    return {};
  }
  return runtime().routines().Start(*this, std::move(body));
}

// Resetting leaves the caller's handle empty, not pointing at a stopped routine.
void Component::StopRoutine(RoutineHandle& handle) {
  handle.Stop();
  handle.Reset();
}

void Component::StopAllRoutines() { runtime().routines().StopAllOf(*this); }

}  // namespace engine
