#pragma once

#include <memory>

#include "engine/Math.h"
#include "engine/RectTransform.h"
#include "tween/PositionTween.h"
#include "tween/RotationTween.h"
#include "tween/Target.h"
#include "tween/TweenHandle.h"
#include "tween/TweenManager.h"

namespace tween {

// The tweening facade over the current engine runtime's tween manager: making the value
// tweens, playing tweens and sequences, and killing and querying them by target.
//
//   auto flight = Tweens::Move(chip.transform(), bankPosition, 0.7);
//   flight->SetEase(Ease::InCubic).OnComplete([&] { chip.Hide(); });
//   TweenHandle handle = Tweens::Play(std::move(flight));
//   Tweens::Kill(chip.transform(), /*complete=*/true);
class Tweens {
 public:
  // The current runtime's manager (ticked by its TweenDriver, made on first use).
  static TweenManager& Manager();

  // World-position move of the transform's pivot.
  static std::unique_ptr<PositionTween> Move(engine::RectTransform& transform, engine::Vector2 worldEnd, double duration);
  static std::unique_ptr<PositionTween> AnchorPos(engine::RectTransform& transform, engine::Vector2 end, double duration);
  // Local Euler angles, each the shortest way.
  static std::unique_ptr<RotationTween> LocalRotate(engine::RectTransform& transform, engine::Vector3 end, double duration);

  static TweenHandle Play(std::unique_ptr<Tween> tween);
  static int Kill(const Target& target, bool complete = false);
  static bool IsTweening(const Target& target);
};

}  // namespace tween
