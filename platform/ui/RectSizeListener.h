#pragma once

#include "engine/Math.h"

namespace ui {

// A component that wants to hear when its own rectangle changes size. The canvas's layout pass
// (each frame, and every forced rebuild) compares the size with the one last seen and calls
// OnRectSizeChanged when it differs; the first time a listener is seen counts as a change.
class RectSizeListener {
 public:
  virtual ~RectSizeListener() = default;
  virtual void OnRectSizeChanged() = 0;

 private:
  friend class Layout;
  engine::Vector2 lastSeenSize_{};
  bool sizeSeen_ = false;
};

}  // namespace ui
