/*
 * Ends a listener at most once: the exchange lets one Stop call through, which completes the task
 * first and then posts the listener's removal to the core, if that still exists.
 */
#include "backend/Subscription.h"

#include "backend/BackendCore.h"

namespace backend {

void Subscription::Stop() {
  if (state_ == nullptr || !state_->active.exchange(false)) return;
  state_->finished.SetResult();
  if (auto core = core_.lock()) {
    if (core->listeners() == nullptr) return;
    core->Post(CallScope::Listeners(), [raw = core.get(), state = state_] { raw->listeners()->Remove(state); });
  }
}

tasks::Task<void> Subscription::finished() const {
  if (state_ == nullptr) return tasks::Task<void>::Canceled();
  return state_->finished.task();
}

}  // namespace backend
