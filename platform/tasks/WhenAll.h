#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>
#include <vector>

#include "tasks/Task.h"
#include "tasks/TaskCompletionSource.h"
#include "tasks/TaskState.h"

namespace tasks {

// Collects the outcomes of a fixed set of tasks and settles one combined task once all of them
// have completed. Outcomes are read in the order the tasks were given, whatever order they
// arrive in: the first faulted task (in that order) faults the combined task with its message;
// otherwise any canceled task cancels it; otherwise it succeeds with every result, in order.
template <class T>
class WhenAllJoin {
 public:
  using Combined = std::conditional_t<std::is_void_v<T>, void, std::vector<T>>;

  static Task<Combined> Start(const std::vector<Task<T>>& tasks) {
    auto join = std::make_shared<WhenAllJoin>(tasks.size());
    Task<Combined> combined = join->source_.task();
    if (tasks.empty()) join->Settle();
    for (std::size_t index = 0; index < tasks.size(); ++index) {
      // The join is held by the pending inputs only; a completed input is held by the join.
      tasks[index].state()->OnCompleted([join, index](const std::shared_ptr<TaskState<T>>& done) { join->Record(index, done); });
    }
    return combined;
  }

  explicit WhenAllJoin(std::size_t count) : remaining_(count), completed_(count) {}

 private:
  void Record(std::size_t index, std::shared_ptr<TaskState<T>> done) {
    {
      std::lock_guard lock(mutex_);
      completed_[index] = std::move(done);
      if (--remaining_ != 0) return;
    }
    Settle();
  }

  // Runs once, after every input has completed, so nothing else touches completed_ meanwhile.
  void Settle() {
    for (const auto& input : completed_) {
      if (input->status() == TaskStatus::Faulted) {
        source_.SetError(input->error());
        return;
      }
    }
    for (const auto& input : completed_) {
      if (input->status() == TaskStatus::Canceled) {
        source_.SetCanceled();
        return;
      }
    }
    if constexpr (std::is_void_v<T>) {
      source_.SetResult();
    } else {
      std::vector<T> results;
      results.reserve(completed_.size());
      for (const auto& input : completed_) results.push_back(input->value());
      source_.SetResult(std::move(results));
    }
  }

  std::mutex mutex_;
  std::size_t remaining_;
  std::vector<std::shared_ptr<TaskState<T>>> completed_;
  TaskCompletionSource<Combined> source_;
};

// A task that completes once all `tasks` have completed: with their results in the order given
// (the order the work was begun), or faulted with the message of the first faulted task in that
// order, or canceled when none faulted but one was canceled. Completes at once for no tasks.
template <class T>
  requires(!std::is_void_v<T>)
Task<std::vector<T>> WhenAll(const std::vector<Task<T>>& tasks) {
  return WhenAllJoin<T>::Start(tasks);
}

// The same for tasks without results: succeeds once all have succeeded.
inline Task<void> WhenAll(const std::vector<Task<void>>& tasks) { return WhenAllJoin<void>::Start(tasks); }

}  // namespace tasks
