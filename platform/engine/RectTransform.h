#pragma once

#include "engine/Math.h"

namespace engine {

class GameObject;

// Placement of a scene object inside its parent's rectangle, as a UI layout understands it:
// the anchors are fractions of the parent's rectangle, the pivot a fraction of the object's own,
// and the anchored position the pivot's offset from the anchor reference point.
// World positions compose parent translations and scales; rotations turn only the object itself.
class RectTransform {
 public:
  explicit RectTransform(GameObject& owner) : owner_(owner) {}

  Vector2 anchorMin() const { return anchorMin_; }
  Vector2 anchorMax() const { return anchorMax_; }
  Vector2 pivot() const { return pivot_; }
  Vector2 anchoredPosition() const { return anchoredPosition_; }
  Vector2 sizeDelta() const { return sizeDelta_; }
  Vector3 localScale() const { return localScale_; }
  Vector3 localEulerAngles() const { return localEulerAngles_; }

  void SetAnchorMin(Vector2 v) { anchorMin_ = v; }
  void SetAnchorMax(Vector2 v) { anchorMax_ = v; }
  void SetAnchors(Vector2 min, Vector2 max) {
    anchorMin_ = min;
    anchorMax_ = max;
  }
  void SetPivot(Vector2 v) { pivot_ = v; }
  void SetAnchoredPosition(Vector2 v) { anchoredPosition_ = v; }
  void SetSizeDelta(Vector2 v) { sizeDelta_ = v; }
  void SetLocalScale(Vector3 v) { localScale_ = v; }
  void SetLocalEulerAngles(Vector3 v) { localEulerAngles_ = v; }

  // Size of the object's rectangle: the anchor span of the parent plus sizeDelta.
  Vector2 size() const;
  // Sets sizeDelta so that the rectangle gets this size (keeps anchors).
  void SetSize(Vector2 size);
  // The rectangle in the object's own space, the pivot at the origin.
  Rect rect() const;

  // Pivot position in the parent's space (the parent's pivot at the origin).
  Vector2 localPosition() const;
  void SetLocalPosition(Vector2 position);

  Vector2 lossyScale() const;
  Vector2 position() const;  // world position of the pivot
  void SetPosition(Vector2 worldPosition);
  // The object's rectangle in world space (scaled, not rotated).
  Rect worldRect() const;

  GameObject& gameObject() const { return owner_; }

 private:
  const RectTransform* parentTransform() const;
  // The parent's rectangle in its own space; a root object's parent is a point at the origin.
  Rect parentRect() const;

  GameObject& owner_;
  Vector2 anchorMin_{0.5f, 0.5f};
  Vector2 anchorMax_{0.5f, 0.5f};
  Vector2 pivot_{0.5f, 0.5f};
  Vector2 anchoredPosition_{};
  Vector2 sizeDelta_{100, 100};
  Vector3 localScale_{1, 1, 1};
  Vector3 localEulerAngles_{};
};

}  // namespace engine
