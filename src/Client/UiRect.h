#pragma once

#include "engine/Math.h"

namespace engine {
class GameObject;
}

// Where a widget goes, as a value the factory applies: either a place in the parent's rectangle
// (anchors, pivot, position, size) or, under a layout group, the sizes the group should give
// it. Canvas units; y grows upwards.
class UiRect {
 public:
  // Stretched over the parent, keeping `inset` free on every side.
  static UiRect Fill(float inset = 0);
  static UiRect Fill(float left, float right, float top, float bottom);
  // A fixed size centred in the parent, moved by `offset`.
  static UiRect Centered(engine::Vector2 size, engine::Vector2 offset = {});
  // A fixed size whose `anchor` point (0..1 on both axes, also the pivot) sits at the same
  // point of the parent, moved by `offset`: {0, 1} is the top left corner.
  static UiRect At(engine::Vector2 anchor, engine::Vector2 offset, engine::Vector2 size);
  // Strips along one edge of the parent, as wide (or high) as the parent less `inset`.
  static UiRect Top(float height, float inset = 0);
  static UiRect Bottom(float height, float inset = 0);
  static UiRect Left(float width, float inset = 0);
  static UiRect Right(float width, float inset = 0);
  // Under a layout group: the preferred height, or width and height; a negative value leaves
  // that size to the group.
  static UiRect Item(float height);
  static UiRect Item(engine::Vector2 size);
  // Under a layout group: takes a share of the group's free height.
  static UiRect Flexible(float minHeight = 0);

  void ApplyTo(engine::GameObject& object) const;

 private:
  enum class Kind { Place, LayoutItem };
  Kind kind_ = Kind::Place;
  engine::Vector2 anchorMin_{0.5f, 0.5f};
  engine::Vector2 anchorMax_{0.5f, 0.5f};
  engine::Vector2 pivot_{0.5f, 0.5f};
  engine::Vector2 position_{};
  engine::Vector2 sizeDelta_{100, 100};
  float preferredWidth_ = -1;
  float preferredHeight_ = -1;
  float flexibleHeight_ = -1;
};
