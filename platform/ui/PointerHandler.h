#pragma once

#include "ui/PointerEvent.h"

namespace ui {

// A component that takes pointer input. The input router sends a press, and the click when
// the pointer is released over the same handler, to the nearest press handler at or above the
// object hit; a drag that passes the threshold goes to the nearest drag handler (which cancels
// the press when it is another component); the wheel goes to the nearest scroll handler.
// The nearest press handler under a moving pointer is told when the pointer enters and leaves
// it (hover).
class PointerHandler {
 public:
  virtual ~PointerHandler() = default;

  virtual bool acceptsPress() const { return false; }
  virtual bool acceptsDrag() const { return false; }
  virtual bool acceptsScroll() const { return false; }

  virtual void OnPointerDown(const PointerEvent&) {}
  virtual void OnPointerUp(const PointerEvent&) {}
  virtual void OnPointerClick(const PointerEvent&) {}
  virtual void OnPointerEnter(const PointerEvent&) {}
  virtual void OnPointerExit(const PointerEvent&) {}
  virtual void OnBeginDrag(const PointerEvent&) {}
  virtual void OnDrag(const PointerEvent&) {}
  virtual void OnEndDrag(const PointerEvent&) {}
  virtual void OnScroll(const PointerEvent&) {}
};

}  // namespace ui
