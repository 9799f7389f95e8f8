#pragma once

#include <functional>
#include <vector>

#include "tween/Target.h"

namespace tween {

class Sequence;
class TweenManager;

// Something that runs over time: a value tween or a sequence. A tween is played by the tween
// manager or nested in a sequence, which then own it. It begins when time first reaches it
// (that is when a value tween takes its start value), advances until its duration has passed
// and then completes: its completion actions run, in the order they were added.
//
// A tween whose target (or, for a value tween, the transform it writes) has been destroyed
// stops at its next step without touching anything and without completing.
class Tween {
 public:
  enum class State {
    Waiting,    // played or nested, not begun yet
    Running,    // begun, not at its end
    Completed,  // reached its end, or was killed with completion
    Killed,     // killed without completion, or stopped by a destroyed target
  };

  virtual ~Tween() = default;
  Tween(const Tween&) = delete;
  Tween& operator=(const Tween&) = delete;

  double duration() const { return duration_; }
  // Time advanced since the tween began, at most its duration.
  double elapsed() const { return elapsed_; }
  State state() const { return state_; }
  // Waiting or running: neither completed nor killed.
  bool IsActive() const { return state_ == State::Waiting || state_ == State::Running; }

  const Target& target() const { return target_; }
  Tween& SetTarget(Target target);
  // Adds an action run once when the tween completes (also when it is killed with completion).
  Tween& OnComplete(std::function<void()> action);

  // Stops the tween where it stands; nothing of it runs any more.
  void Kill();
  // Kills the tween with completion: it jumps to its end and its completion actions run. A
  // value tween that had not begun takes its start value first. For a sequence, see Sequence.
  // With a destroyed target it is only killed.
  void Complete();

  // Whether everything the tween touches still exists.
  virtual bool IsLive() const { return target_.IsAlive(); }

 protected:
  Tween(double duration, Target target);

  // Runs once, when time first reaches the tween.
  virtual void OnBegin() {}
  // Shows the tween at `time` seconds from its beginning, 0 <= time <= duration.
  virtual void OnAdvance(double time) = 0;
  // Shows the tween at its end for a kill with completion.
  virtual void OnJumpToEnd() { OnAdvance(duration_); }

  void SetDuration(double duration);
  bool HasBegun() const { return state_ != State::Waiting; }

 private:
  friend class Sequence;
  friend class TweenManager;

  // Moves the tween to `time` seconds from its beginning (the first call begins it); reaching
  // the duration completes it.
  void AdvanceTo(double time);
  void BeginIfWaiting();
  void RunCompletion();

  double duration_ = 0;
  double elapsed_ = 0;
  State state_ = State::Waiting;
  Target target_;
  std::vector<std::function<void()>> completionActions_;
};

}  // namespace tween
