#include "tween/Tween.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace tween {

namespace {
double SanitizedDuration(double seconds) { return std::isfinite(seconds) ? std::max(0.0, seconds) : 0.0; }
}  // namespace

Tween::Tween(double duration, Target target) : duration_(SanitizedDuration(duration)), target_(std::move(target)) {}

Tween& Tween::SetTarget(Target target) {
  target_ = std::move(target);
  return *this;
}

Tween& Tween::OnComplete(std::function<void()> action) {
  if (action) completionActions_.push_back(std::move(action));
  return *this;
}

void Tween::SetDuration(double duration) { duration_ = SanitizedDuration(duration); }

void Tween::Kill() {
  if (IsActive()) state_ = State::Killed;
}

void Tween::BeginIfWaiting() {
  if (state_ != State::Waiting) return;
  state_ = State::Running;
  OnBegin();
}

void Tween::AdvanceTo(double time) {
  if (!IsActive()) return;
  if (!IsLive()) {
    Kill();
    return;
  }
  BeginIfWaiting();
  elapsed_ = std::clamp(time, 0.0, duration_);
  OnAdvance(elapsed_);
  // A step inside a sequence may have killed or completed it meanwhile.
  if (state_ == State::Running && time >= duration_) {
    state_ = State::Completed;
    RunCompletion();
  }
}

void Tween::Complete() {
  if (!IsActive()) return;
  if (!IsLive()) {
    Kill();
    return;
  }
  BeginIfWaiting();
  // Marked first, so that code run by the jump cannot complete or kill it a second time.
  state_ = State::Completed;
  OnJumpToEnd();
  elapsed_ = duration_;
  RunCompletion();
}

void Tween::RunCompletion() {
  auto actions = std::move(completionActions_);
  completionActions_.clear();
  for (auto& action : actions) action();
}

}  // namespace tween
