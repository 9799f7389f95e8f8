/*
 * Forwards to the manager of whichever runtime is current at the call. A value tween made here
 * belongs to the caller and does not advance until Play, or a sequence that is played, takes it
 * over. Playing makes the driver when there is none, while killing and querying only look it up.
 */
#include "tween/Tweens.h"

#include "engine/Runtime.h"
#include "tween/TweenDriver.h"

namespace tween {

// Looked up on each call rather than cached, so the manager follows a change of the current
// runtime.
TweenManager& Tweens::Manager() { return TweenDriver::Of(engine::Runtime::Current()).manager(); }

std::unique_ptr<PositionTween> Tweens::Move(engine::RectTransform& transform, engine::Vector2 worldEnd, double duration) {
  return std::make_unique<PositionTween>(transform, PositionTween::Space::World, worldEnd, duration);
}

std::unique_ptr<PositionTween> Tweens::AnchorPos(engine::RectTransform& transform, engine::Vector2 end, double duration) {
  return std::make_unique<PositionTween>(transform, PositionTween::Space::Anchored, end, duration);
}

std::unique_ptr<RotationTween> Tweens::LocalRotate(engine::RectTransform& transform, engine::Vector3 end, double duration) {
  return std::make_unique<RotationTween>(transform, end, duration);
}

TweenHandle Tweens::Play(std::unique_ptr<Tween> tween) { return Manager().Play(std::move(tween)); }

// Killing and asking need no manager: without one nothing plays (and none is made while the
// runtime tears its scenes down).
int Tweens::Kill(const Target& target, bool complete) {
  TweenDriver* driver = TweenDriver::Find(engine::Runtime::Current());
  // Without a driver the count is 0, the same answer as when no tween matches.
  return driver != nullptr ? driver->manager().Kill(target, complete) : 0;
}

bool Tweens::IsTweening(const Target& target) {
  TweenDriver* driver = TweenDriver::Find(engine::Runtime::Current());
  return driver != nullptr && driver->manager().IsTweening(target);
}

}  // namespace tween
