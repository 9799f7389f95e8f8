#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/Object.h"
#include "engine/Routine.h"

namespace engine {

class Component;
class FrameClock;

namespace detail {

struct RoutineWait {
  enum class Kind { None, Frame, Seconds, Until };
  Kind kind = Kind::None;
  std::int64_t suspendedFrame = 0;
  double resumeTime = 0;
  std::function<bool()> predicate;
};

struct RoutineState {
  std::function<Routine()> body;  // keeps a lambda routine's captures alive
  Routine::Handle handle;
  Component* owner = nullptr;
  std::shared_ptr<LifeToken> ownerLife;
  const FrameClock* clock = nullptr;
  RoutineWait wait;
  bool running = false;
  bool stopped = false;
  bool finished = false;
};

}  // namespace detail

// Runs the routines of one runtime: each frame it resumes those whose wait is over and whose
// owner is alive and active.
class RoutineScheduler {
 public:
  explicit RoutineScheduler(const FrameClock& clock) : clock_(clock) {}
  ~RoutineScheduler();
  RoutineScheduler(const RoutineScheduler&) = delete;
  RoutineScheduler& operator=(const RoutineScheduler&) = delete;

  RoutineHandle Start(Component& owner, Routine routine);
  RoutineHandle Start(Component& owner, std::function<Routine()> body);
  void StopAllOf(const Component& owner);
  // Resumes every routine whose wait is over (called once per frame).
  void ResumeDue();
  // Releases the frames of finished, stopped and orphaned routines.
  void Sweep();
  std::size_t count() const { return routines_.size(); }

 private:
  RoutineHandle Launch(std::shared_ptr<detail::RoutineState> state, Routine routine, Component& owner);
  void Step(detail::RoutineState& state);
  bool IsDue(const detail::RoutineState& state) const;

  const FrameClock& clock_;
  std::vector<std::shared_ptr<detail::RoutineState>> routines_;
};

}  // namespace engine
