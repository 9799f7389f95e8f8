#pragma once

namespace ui {

// Something that sets rectangles during a layout pass: its own (a self controller, such as a
// size fitter) or its children's (a layout group). The pass calls every horizontal step of a
// subtree, parents before children, then every vertical step.
class LayoutController {
 public:
  virtual ~LayoutController() = default;

  virtual void SetLayoutHorizontal() = 0;
  virtual void SetLayoutVertical() = 0;
  // Self controllers of an object run before its other controllers.
  virtual bool controlsSelf() const { return false; }
};

}  // namespace ui
