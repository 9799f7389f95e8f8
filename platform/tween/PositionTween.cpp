/*
 * Captures the start position when the tween begins, then reads and writes in one chosen space for
 * its whole run.
 */
#include "tween/PositionTween.h"

namespace tween {

PositionTween::PositionTween(engine::RectTransform& transform, Space space, engine::Vector2 end, double duration)
    : EasedTween(duration, Target(transform)), transform_(&transform), object_(&transform.gameObject()), space_(space), end_(end) {}

// The transform is held as a raw pointer, so the object reference is tested first.
bool PositionTween::IsLive() const { return object_ && EasedTween::IsLive(); }

void PositionTween::OnBegin() { start_ = Read(); }

// The last write bypasses Lerp, leaving no rounding error in the end position.
void PositionTween::Apply(float progress) { Write(progress >= 1.0f ? end_ : engine::Vector2::Lerp(start_, end_, progress)); }

engine::Vector2 PositionTween::Read() const {
  return space_ == Space::World ? transform_->position() : transform_->anchoredPosition();
}

void PositionTween::Write(engine::Vector2 value) {
  if (space_ == Space::World) {
    transform_->SetPosition(value);
  } else {
    transform_->SetAnchoredPosition(value);
  }
}

}  // namespace tween
