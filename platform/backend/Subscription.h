#pragma once

#include <memory>

#include "backend/ListenerState.h"
#include "tasks/Task.h"

namespace backend {

class BackendCore;

// A live listener's handle. Stop ends it: no handler runs after Stop returns, and the
// completion task succeeds. A listener that fails (a store error, or a rule that forbids the
// read, as after signing out) ends with the completion task faulted. Dropping the handle does
// not stop the listener.
class Subscription {
 public:
  Subscription() = default;
  Subscription(std::shared_ptr<ListenerState> state, std::weak_ptr<BackendCore> core) : state_(std::move(state)), core_(std::move(core)) {}

  void Stop();
  bool active() const { return state_ != nullptr && state_->active; }
  // Completes when the listener ends; canceled for a handle that names no listener.
  tasks::Task<void> finished() const;

 private:
  std::shared_ptr<ListenerState> state_;
  std::weak_ptr<BackendCore> core_;
};

}  // namespace backend
