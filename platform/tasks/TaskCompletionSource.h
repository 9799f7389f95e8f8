#pragma once

#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "tasks/Task.h"
#include "tasks/TaskState.h"

namespace tasks {

// The producing side of a Task: whoever does the work completes it, from any thread. The first
// completion wins; later ones return false and change nothing. Copies share the task. When the
// last copy goes away with the task still pending, the task is canceled, so a continuation
// never waits for work that was abandoned.
template <class T>
class TaskCompletionSource {
 public:
  using Value = typename TaskState<T>::Value;

  TaskCompletionSource() : owner_(std::make_shared<Owner>()) {}

  Task<T> task() const { return Task<T>(owner_->state); }

  bool SetResult(Value value)
    requires(!std::is_void_v<T>)
  {
    return owner_->state->Succeed(std::move(value));
  }
  bool SetResult()
    requires(std::is_void_v<T>)
  {
    return owner_->state->Succeed({});
  }
  bool SetError(std::string message) { return owner_->state->Fault(std::move(message)); }
  bool SetCanceled() { return owner_->state->Cancel(); }

 private:
  struct Owner {
    Owner() = default;
    Owner(const Owner&) = delete;
    Owner& operator=(const Owner&) = delete;
    ~Owner() { state->Cancel(); }
    std::shared_ptr<TaskState<T>> state = std::make_shared<TaskState<T>>();
  };

  std::shared_ptr<Owner> owner_;
};

}  // namespace tasks
