#pragma once

#include "engine/Object.h"
#include "engine/RectTransform.h"
#include "engine/Ref.h"

namespace tween {

// What a tween belongs to: the key that kills and queries select tweens by, and the engine
// object behind it, whose destruction stops the tween. The key is the address given: a
// transform and the scene object that owns it are two different targets.
class Target {
 public:
  // No target: such a tween is reached only through its handle.
  Target() = default;
  // Keyed by the transform; lives as long as the transform's scene object.
  Target(const engine::RectTransform& transform);
  Target(const engine::RectTransform* transform);
  // Keyed by the object (a scene object, a component, an asset); lives as long as it does.
  Target(const engine::Object& object);
  Target(const engine::Object* object);

  // A plain key without an engine object behind it; it never dies.
  static Target Key(const void* key);

  const void* key() const { return key_; }
  bool IsSet() const { return key_ != nullptr; }
  // False once the engine object behind the target is destroyed.
  bool IsAlive() const { return !watchesObject_ || static_cast<bool>(object_); }

  friend bool operator==(const Target& a, const Target& b) { return a.key_ == b.key_; }

 private:
  const void* key_ = nullptr;
  engine::Ref<const engine::Object> object_;
  bool watchesObject_ = false;
};

}  // namespace tween
