/*
 * Pairs the address that tweens are matched by with the engine object whose life is watched; a
 * transform is keyed by its own address but watched through its scene object.
 */
#include "tween/Target.h"

#include "engine/GameObject.h"

namespace tween {

Target::Target(const engine::RectTransform& transform)
    : key_(&transform), object_(&transform.gameObject()), watchesObject_(true) {}

Target::Target(const engine::RectTransform* transform) {
  // A null pointer leaves the default target, which has no key and counts as alive.
  if (transform != nullptr) *this = Target(*transform);
}

Target::Target(const engine::Object& object) : key_(&object), object_(&object), watchesObject_(true) {}

Target::Target(const engine::Object* object) {
  if (object != nullptr) *this = Target(*object);
}

Target Target::Key(const void* key) {
  Target target;
  target.key_ = key;
  return target;
}

}  // namespace tween
