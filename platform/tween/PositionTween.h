#pragma once

#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/Ref.h"
#include "tween/EasedTween.h"

namespace tween {

// Moves a transform's position in a straight line, either its world position (the pivot in
// world space, written through RectTransform::SetPosition) or its anchored position. The
// start is wherever the transform stands when the tween begins. Its target is the transform.
class PositionTween final : public EasedTween {
 public:
  enum class Space { World, Anchored };

  PositionTween(engine::RectTransform& transform, Space space, engine::Vector2 end, double duration);

  Space space() const { return space_; }
  engine::Vector2 end() const { return end_; }
  bool IsLive() const override;

 private:
  void OnBegin() override;
  void Apply(float progress) override;
  engine::Vector2 Read() const;
  void Write(engine::Vector2 value);

  engine::RectTransform* transform_;
  engine::Ref<engine::GameObject> object_;
  Space space_;
  engine::Vector2 start_{};
  engine::Vector2 end_;
};

}  // namespace tween
