/*
 * Runs coroutines as frame-based routines owned by components. Start launches a routine and runs
 * it at once to its first suspension, where an awaiter records in the shared state what it waits
 * for. ResumeDue later steps the routines whose wait is over, and Sweep drops ended ones and frees
 * their frames. Stopping just sets a flag, which lets a routine stop itself while its frame is
 * executing.
 */
#include <exception>

#include "engine/Component.h"
#include "engine/Log.h"
#include "engine/Routine.h"
#include "engine/RoutineScheduler.h"
#include "engine/Time.h"

namespace engine {

// Rethrows the current exception to learn its type. Since nothing escapes, the routine goes to its
// final suspension and Step sees it as done.
void Routine::promise_type::unhandled_exception() noexcept {
  try {
    throw;
  } catch (const std::exception& error) {
    Log::Error(std::string("Exception in routine: ") + error.what());
  } catch (...) {
    Log::Error("Exception in routine");
  }
}

Routine& Routine::operator=(Routine&& other) noexcept {
  if (this != &other) {
    if (handle_) handle_.destroy();
    handle_ = other.handle_;
    // Emptying the source leaves one owner, so the frame is destroyed once.
    other.handle_ = {};
  }
  return *this;
}

Routine::~Routine() {
  if (handle_) handle_.destroy();
}

namespace {
detail::RoutineWait& WaitOf(Routine::Handle routine) { return routine.promise().state->wait; }
std::int64_t FrameOf(Routine::Handle routine) { return routine.promise().state->clock->frameCount(); }
}  // namespace

void NextFrame::await_suspend(Routine::Handle routine) const {
  auto& wait = WaitOf(routine);
  wait.kind = detail::RoutineWait::Kind::Frame;
  // The frame number keeps IsDue from resuming the routine within the frame it suspended in.
  wait.suspendedFrame = FrameOf(routine);
}

void WaitForSeconds::await_suspend(Routine::Handle routine) const {
  auto& wait = WaitOf(routine);
  wait.kind = detail::RoutineWait::Kind::Seconds;
  wait.suspendedFrame = FrameOf(routine);
  wait.resumeTime = routine.promise().state->clock->time() + seconds;
}

void WaitUntil::await_suspend(Routine::Handle routine) const {
  auto& wait = WaitOf(routine);
  wait.kind = detail::RoutineWait::Kind::Until;
  wait.suspendedFrame = FrameOf(routine);
  wait.predicate = predicate;
}

// The lock fails once the state has been freed, so a handle kept past that point reads as not
// running.
bool RoutineHandle::IsRunning() const {
  auto state = state_.lock();
  return state && !state->finished && !state->stopped && state->ownerLife && state->ownerLife->alive;
}

void RoutineHandle::Stop() {
  if (auto state = state_.lock()) state->stopped = true;
}

bool RoutineHandle::operator==(const RoutineHandle& other) const {
  // Compares control blocks instead of pointers, so handles keep their identity after the state is
  // freed; two empty handles are equal.
  return !state_.owner_before(other.state_) && !other.state_.owner_before(state_);
}

RoutineScheduler::~RoutineScheduler() {
  for (auto& state : routines_) {
    // Step and Sweep clear the handle when they destroy a frame, so finished routines are passed
    // over here.
    if (state->handle) state->handle.destroy();
  }
}

RoutineHandle RoutineScheduler::Start(Component& owner, Routine routine) {
  return Launch(std::make_shared<detail::RoutineState>(), std::move(routine), owner);
}

RoutineHandle RoutineScheduler::Start(Component& owner, std::function<Routine()> body) {
  auto state = std::make_shared<detail::RoutineState>();
  // The body is stored before it is called because a lambda coroutine reads its captures from the
  // closure, not from its frame; the closure must live as long as the routine.
  state->body = std::move(body);
  Routine routine = state->body();
  return Launch(std::move(state), std::move(routine), owner);
}

RoutineHandle RoutineScheduler::Launch(std::shared_ptr<detail::RoutineState> state, Routine routine, Component& owner) {
  state->owner = &owner;
  state->ownerLife = owner.lifeToken();
  state->clock = &clock_;
  state->handle = routine.Release();
  // Must be set before the first resume, as the awaiters reach the wait and the clock through this
  // raw pointer.
  state->handle.promise().state = state.get();
  // Listed before the first step, so a StopAllOf call made during that step finds it too.
  routines_.push_back(state);
  Step(*state);
  return RoutineHandle(state);
}

void RoutineScheduler::Step(detail::RoutineState& state) {
  // While set, ResumeDue does not re-enter the coroutine and Sweep does not destroy its executing
  // frame.
  state.running = true;
  state.wait = {};
  state.handle.resume();
  state.running = false;
  if (state.handle.done()) {
    state.finished = true;
    state.handle.destroy();
    state.handle = {};
  }
}

bool RoutineScheduler::IsDue(const detail::RoutineState& state) const {
  const auto& wait = state.wait;
  // Every wait lasts until a later frame: a wait of 0 seconds begun in frame 10 resumes in frame
  // 11 at the earliest.
  if (clock_.frameCount() <= wait.suspendedFrame) return false;
  switch (wait.kind) {
    case detail::RoutineWait::Kind::Seconds:
      return clock_.time() >= wait.resumeTime;
    case detail::RoutineWait::Kind::Until:
      // An empty predicate counts as met, since calling an empty std::function would throw.
      return !wait.predicate || wait.predicate();
    case detail::RoutineWait::Kind::Frame:
    case detail::RoutineWait::Kind::None:
      return true;
  }
  return true;
}

void RoutineScheduler::StopAllOf(const Component& owner) {
  for (auto& state : routines_) {
    if (state->owner == &owner) state->stopped = true;
  }
}

void RoutineScheduler::ResumeDue() {
  // Routines started during this pass are appended beyond count; they have already had their first
  // step. Indexing stays valid when the vector reallocates.
  const std::size_t count = routines_.size();
  for (std::size_t i = 0; i < count; ++i) {
    // The copied pointer keeps the state in place while Step may grow the list.
    std::shared_ptr<detail::RoutineState> state = routines_[i];
    // The liveness test must come before the next line, which dereferences the owner.
    if (state->finished || state->stopped || state->running || !state->ownerLife->alive) continue;
    // Inactivity holds a routine back but does not move its resume time: a wait that expires
    // meanwhile resumes in the first pass after reactivation.
    if (!state->owner->gameObject().activeInHierarchy()) continue;
    if (IsDue(*state)) Step(*state);
  }
}

void RoutineScheduler::Sweep() {
  std::vector<std::shared_ptr<detail::RoutineState>> ended;
  std::erase_if(routines_, [&](const std::shared_ptr<detail::RoutineState>& state) {
    bool over = state->finished || state->stopped || !state->ownerLife->alive;
    // An ended routine that is still executing stays listed for a later sweep.
    if (over && !state->running) {
      ended.push_back(state);
      return true;
    }
    return false;
  });
  // Frames are released after the list is settled: their locals' destructors may start or
  // stop other routines.
  for (auto& state : ended) {
    if (state->handle) {
      state->handle.destroy();
      state->handle = {};
    }
    state->finished = true;
  }
}

}  // namespace engine
