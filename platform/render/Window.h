#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Runtime.h"
#include "render/SdlLibraries.h"
#include "render/UiRenderer.h"
#include "render/WindowOptions.h"
#include "ui/ClipboardBackend.h"
#include "ui/InputRouter.h"

struct SDL_Window;
struct SDL_Renderer;
union SDL_Event;

namespace render {

// The client's desktop window: draws the canvases of a runtime's open scenes, scaled from each
// canvas's reference size to the window, and feeds mouse, touch, wheel, keyboard and text input
// to the UI through an input router (Tab and Shift+Tab move the focus, Enter submits). A frame
// is drawn only when it would look different from the last one shown (see FrameSignature) or
// the desktop asked for a redraw, so a screen at rest costs almost nothing. While it lives the
// process's clipboard is the desktop's.
class Window {
 public:
  // Fails (nullptr, with the reason) without a display or when SDL cannot start.
  static std::shared_ptr<Window> Open(const WindowOptions& options, std::string& error);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Handles the pending events; returns false once the user asked to close the window.
  bool PumpEvents(engine::Runtime& runtime);
  // Draws the runtime's canvases and shows the frame, unless nothing changed since the last one.
  // Returns whether a frame was drawn.
  bool Present(engine::Runtime& runtime);
  long presentedFrames() const { return presentedFrames_; }

  ui::InputRouter& input() { return input_; }
  // The drawing area in pixels.
  engine::Vector2 outputSize() const;

 private:
  Window() = default;
  void Handle(const SDL_Event& event);
  engine::Vector2 FromWindow(float x, float y) const;

  std::shared_ptr<SdlLibraries> libraries_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::unique_ptr<UiRenderer> ui_;
  ui::InputRouter input_;
  std::shared_ptr<ui::ClipboardBackend> previousClipboard_;
  engine::Runtime* pumping_ = nullptr;  // the runtime whose events are being handled
  bool closeRequested_ = false;
  bool textInputOn_ = false;
  bool redrawRequested_ = true;
  std::uint64_t lastSignature_ = 0;
  engine::Vector2 lastOutput_{};
  long presentedFrames_ = 0;
};

}  // namespace render
