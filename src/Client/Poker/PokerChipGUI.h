#pragma once

#include "engine/Component.h"
#include "engine/Ref.h"
#include "ui/Text.h"

// A chip with a number: a seat's bet chip or one of the table's bank chips. It is visible
// exactly when its object is active; callers move it with tweens targeting its transform.
class PokerChipGUI : public engine::Component {
 public:
  engine::Ref<ui::Text> valueText;

  // Shows `value` as a plain decimal integer and activates the chip where it stands.
  void Show(int value);
  void Hide();

 protected:
  // A chip starts hidden, whatever the scene says.
  void Awake() override { Hide(); }
};
