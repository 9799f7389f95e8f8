#pragma once

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Ref.h"
#include "engine/RectTransform.h"
#include "ui/Image.h"
#include "ui/Sprite.h"

// One card slot of a seat: an image showing a face or the back, moved between a hidden pose
// and a shown pose. The fields are scene values; the code never writes them.
class PokerCardGUI : public engine::Component {
 public:
  // The card's rectangle, the target of its tweens.
  engine::RectTransform* rectTransform = nullptr;
  engine::Ref<ui::Image> image;
  // Poses: x and y of a position are the anchored position (z is not used); rotations are
  // local Euler angles in degrees.
  engine::Vector3 hiddenPos;
  engine::Vector3 hiddenRot;
  engine::Vector3 shownPos;
  engine::Vector3 shownRot;

  void SetImage(ui::Sprite* sprite);
  // Cuts off any running tween and puts the card in the hidden pose at once.
  void SetHiddenImmediate();
  // Cuts off any running tween and moves the card from where it stands to the shown pose in
  // `animationTime` seconds, position and rotation together, with the default ease, each angle
  // the shortest way.
  void SetShown(float animationTime);
};
