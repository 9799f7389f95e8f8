#pragma once

#include "engine/Event.h"
#include "ui/Selectable.h"

namespace ui {

// A button: a press released over it, or Click(), raises onClick while it is interactable.
class Button : public Selectable {
 public:
  engine::Event<> onClick;

  // Raises onClick when interactable; returns whether it did.
  bool Click();

  void OnPointerClick(const PointerEvent& event) override;
};

}  // namespace ui
