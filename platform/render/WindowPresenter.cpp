/*
 * Pumps input before presenting, so a frame can already show what that input changed.
 */
#include "render/WindowPresenter.h"

#include "engine/Application.h"

namespace render {

void WindowPresenter::LateUpdate() {
  if (!window_) return;
  if (!window_->PumpEvents(runtime())) engine::Application::Quit();
  window_->Present(runtime());
}

}  // namespace render
