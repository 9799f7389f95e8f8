#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "tasks/TaskStatus.h"

namespace tasks {

// The shared state behind Task handles and their completion source: an outcome written once,
// from any thread, and the callbacks waiting for it. Callbacks receive the state rather than
// holding it, so a task that never completes does not keep itself alive through them.
template <class T>
class TaskState : public std::enable_shared_from_this<TaskState<T>> {
 public:
  // What a succeeded task holds; nothing for Task<void>.
  using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
  using Callback = std::function<void(const std::shared_ptr<TaskState>&)>;

  TaskStatus status() const {
    std::lock_guard lock(mutex_);
    return status_;
  }
  // Only meaningful once succeeded; the value never changes after that.
  const Value& value() const {
    std::lock_guard lock(mutex_);
    return *value_;
  }
  std::string error() const {
    std::lock_guard lock(mutex_);
    return error_;
  }

  // Each returns false, changing nothing, when the state has already completed.
  bool Succeed(Value value) { return Complete(TaskStatus::Succeeded, std::move(value), {}); }
  bool Fault(std::string message) { return Complete(TaskStatus::Faulted, std::nullopt, std::move(message)); }
  bool Cancel() { return Complete(TaskStatus::Canceled, std::nullopt, {}); }

  // Calls `callback` once with the completed state: at once on this thread when it has already
  // completed, otherwise on the thread that completes it.
  void OnCompleted(Callback callback) {
    {
      std::lock_guard lock(mutex_);
      if (status_ == TaskStatus::Pending) {
        callbacks_.push_back(std::move(callback));
        return;
      }
    }
    callback(this->shared_from_this());
  }

 private:
  bool Complete(TaskStatus outcome, std::optional<Value> value, std::string error) {
    std::vector<Callback> due;
    {
      std::lock_guard lock(mutex_);
      if (status_ != TaskStatus::Pending) return false;
      status_ = outcome;
      value_ = std::move(value);
      error_ = std::move(error);
      due.swap(callbacks_);
    }
    const auto self = this->shared_from_this();
    for (auto& callback : due) callback(self);
    return true;
  }

  mutable std::mutex mutex_;
  TaskStatus status_ = TaskStatus::Pending;
  std::optional<Value> value_;
  std::string error_;
  std::vector<Callback> callbacks_;
};

}  // namespace tasks
