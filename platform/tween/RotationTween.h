#pragma once

#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/Ref.h"
#include "tween/EasedTween.h"

namespace tween {

// Turns a transform's local Euler angles (degrees) to the end angles, each angle the shortest
// way round: it never turns more than 180 degrees, and it ends on the end angles exactly as
// given. The start is the transform's angles when the tween begins. Its target is the transform.
class RotationTween final : public EasedTween {
 public:
  RotationTween(engine::RectTransform& transform, engine::Vector3 end, double duration);

  engine::Vector3 end() const { return end_; }
  bool IsLive() const override;

  // The signed turn in (-180, 180] that takes angle `from` to angle `to`.
  static float ShortestTurn(float from, float to);

 private:
  void OnBegin() override;
  void Apply(float progress) override;

  engine::RectTransform* transform_;
  engine::Ref<engine::GameObject> object_;
  engine::Vector3 start_{};
  engine::Vector3 turn_{};
  engine::Vector3 end_;
};

}  // namespace tween
