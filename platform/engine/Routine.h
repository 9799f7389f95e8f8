#pragma once

#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>

namespace engine {

namespace detail {
struct RoutineState;
}

// The return type of a routine: a coroutine that a component runs step by step, one step per
// wait. Write routines as member functions or free functions that take their arguments by
// value; a lambda routine is started through Component::StartRoutine(lambda), which keeps the
// lambda alive for the routine's whole life.
class [[nodiscard]] Routine {
 public:
  struct promise_type {
    detail::RoutineState* state = nullptr;

    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept;
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine(Routine&& other) noexcept : handle_(other.handle_) { other.handle_ = {}; }
  Routine& operator=(Routine&& other) noexcept;
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine();

  Handle Release() {
    Handle handle = handle_;
    handle_ = {};
    return handle;
  }

 private:
  explicit Routine(Handle handle) : handle_(handle) {}
  Handle handle_;
};

// Waits a routine can co_await. None completes in the frame it began.
struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle routine) const;
  void await_resume() const noexcept {}
};

// Waits this many seconds of scaled engine time.
struct WaitForSeconds {
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle routine) const;
  void await_resume() const noexcept {}
};

// Waits until the predicate holds; it is tested once per frame, from the next frame on.
struct WaitUntil {
  std::function<bool()> predicate;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle routine) const;
  void await_resume() const noexcept {}
};

// A weak handle to a started routine; stopping through it is safe at any time.
class RoutineHandle {
 public:
  RoutineHandle() = default;
  explicit RoutineHandle(std::weak_ptr<detail::RoutineState> state) : state_(std::move(state)) {}

  bool IsRunning() const;
  explicit operator bool() const { return IsRunning(); }
  // Stops the routine; it never resumes (its frame is released at the next sweep).
  void Stop();
  void Reset() { state_.reset(); }
  bool operator==(const RoutineHandle& other) const;

 private:
  std::weak_ptr<detail::RoutineState> state_;
};

}  // namespace engine
