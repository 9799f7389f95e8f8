#pragma once

#include <memory>

#include "engine/Component.h"
#include "render/Window.h"

namespace render {

// Drives a window from inside the frame loop: at the end of each frame (LateUpdate) it hands
// the window's input to the UI and draws the frame; closing the window quits the application.
// Put it on an object kept across scene loads; the engine's fixed-rate driver then runs the
// client with a window exactly as it runs it headless.
class WindowPresenter : public engine::Component {
 public:
  explicit WindowPresenter(std::shared_ptr<Window> window) : window_(std::move(window)) {}

 protected:
  void LateUpdate() override;

 private:
  std::shared_ptr<Window> window_;
};

}  // namespace render
