#pragma once

#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

#include "tasks/MainThread.h"
#include "tasks/TaskState.h"
#include "tasks/TaskStatus.h"

namespace tasks {

// A shared handle to a result that is pending, succeeded (with a T), faulted (with a message)
// or canceled. Copies share one outcome. Completion may happen on any thread; the queries are
// safe from any thread.
template <class T>
class Task {
 public:
  using Value = typename TaskState<T>::Value;

  // Made by TaskCompletionSource and the factories below.
  explicit Task(std::shared_ptr<TaskState<T>> state) : state_(std::move(state)) {}

  static Task FromResult(Value value)
    requires(!std::is_void_v<T>)
  {
    return Settled([&](TaskState<T>& state) { state.Succeed(std::move(value)); });
  }
  static Task Completed()
    requires(std::is_void_v<T>)
  {
    return Settled([](TaskState<T>& state) { state.Succeed({}); });
  }
  static Task FromError(std::string message) {
    return Settled([&](TaskState<T>& state) { state.Fault(std::move(message)); });
  }
  static Task Canceled() {
    return Settled([](TaskState<T>& state) { state.Cancel(); });
  }

  TaskStatus status() const { return state_->status(); }
  bool IsCompleted() const { return status() != TaskStatus::Pending; }
  bool IsCompletedSuccessfully() const { return status() == TaskStatus::Succeeded; }
  bool IsFaulted() const { return status() == TaskStatus::Faulted; }
  bool IsCanceled() const { return status() == TaskStatus::Canceled; }

  // The result of a succeeded task. Reading it in any other state is a programming error and
  // throws std::logic_error (inside a continuation that faults the continuation's task).
  const Value& Result() const
    requires(!std::is_void_v<T>)
  {
    const TaskStatus current = status();
    if (current != TaskStatus::Succeeded) {
      throw std::logic_error(current == TaskStatus::Faulted ? "Result of a faulted task: " + Error()
                                                            : "Result of a task that has not succeeded");
    }
    return state_->value();
  }
  // The failure's message; empty unless faulted.
  std::string Error() const { return state_->error(); }

  // Queues `continuation(task)` to the main thread once this task completes, in whatever way.
  // It is always deferred to a frame's drain, never run inside this call or inside the thread
  // that completes the task, even when the task has already completed. Returns a task of the
  // continuation's result; an exception thrown by the continuation faults that task with its
  // message instead of reaching the frame loop.
  //
  // Call on the main thread: the engine's queue is taken here, so a worker thread that
  // completes the task later never looks up the runtime.
  template <class Continuation>
  auto ContinueWithOnMainThread(Continuation continuation) const
      -> Task<std::remove_cvref_t<std::invoke_result_t<Continuation&, const Task&>>> {
    using Next = std::remove_cvref_t<std::invoke_result_t<Continuation&, const Task&>>;
    auto next = std::make_shared<TaskState<Next>>();
    state_->OnCompleted([queue = CurrentMainThreadQueue(), next, continuation = std::move(continuation)](
                            const std::shared_ptr<TaskState<T>>& done) mutable {
      queue->Post([next, continuation = std::move(continuation), completed = Task(done)]() mutable {
        RunContinuation(continuation, completed, *next);
      });
    });
    return Task<Next>(std::move(next));
  }

  // The shared state, for the facility's own combinators.
  const std::shared_ptr<TaskState<T>>& state() const { return state_; }

 private:
  template <class Settle>
  static Task Settled(Settle settle) {
    auto state = std::make_shared<TaskState<T>>();
    settle(*state);
    return Task(std::move(state));
  }

  template <class Continuation, class Next>
  static void RunContinuation(Continuation& continuation, const Task& completed, TaskState<Next>& next) {
    try {
      if constexpr (std::is_void_v<Next>) {
        continuation(completed);
        next.Succeed({});
      } else {
        next.Succeed(continuation(completed));
      }
    } catch (const std::exception& error) {
      next.Fault(error.what());
    } catch (...) {
      next.Fault("Unknown exception in a main-thread continuation");
    }
  }

  std::shared_ptr<TaskState<T>> state_;
};

}  // namespace tasks
