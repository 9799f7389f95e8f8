#pragma once

#include "engine/Component.h"
#include "engine/Ref.h"
#include "ui/Slider.h"

// The plus and minus buttons of a slider of the table scene: each tap moves it by two blinds
// of the client's table; the slider keeps its value within its bounds.
class PokerSliderButtons : public engine::Component {
 public:
  engine::Ref<ui::Slider> slider;

  void Increment() { Move(+1); }
  void Decrement() { Move(-1); }

 private:
  void Move(int direction);
};
