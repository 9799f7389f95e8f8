/*
 * Fixes a start and a signed turn per axis when the tween begins, then adds a growing share of
 * that turn.
 */
#include "tween/RotationTween.h"

#include <cmath>

namespace tween {

RotationTween::RotationTween(engine::RectTransform& transform, engine::Vector3 end, double duration)
    : EasedTween(duration, Target(transform)), transform_(&transform), object_(&transform.gameObject()), end_(end) {}

bool RotationTween::IsLive() const { return object_ && EasedTween::IsLive(); }

// From 350 to 10 the difference is -340, which becomes a turn of 20; from 0 to -180 the turn is
// 180.
float RotationTween::ShortestTurn(float from, float to) {
  float turn = std::fmod(to - from, 360.0f);
  if (turn > 180.0f) turn -= 360.0f;
  if (turn <= -180.0f) turn += 360.0f;
  return turn;
}

void RotationTween::OnBegin() {
  start_ = transform_->localEulerAngles();
  turn_ = {ShortestTurn(start_.x, end_.x), ShortestTurn(start_.y, end_.y), ShortestTurn(start_.z, end_.z)};
}

// Going from 350 to 10, halfway writes 360, and the last write is 10 rather than 370.
void RotationTween::Apply(float progress) {
  transform_->SetLocalEulerAngles(progress >= 1.0f ? end_ : start_ + turn_ * progress);
}

}  // namespace tween
