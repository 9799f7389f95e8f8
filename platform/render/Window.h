#pragma once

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

// The client's desktop window: draws the canvases of a runtime's open scenes every frame,
// scaled from each canvas's reference size to the window, and feeds mouse, touch, wheel,
// keyboard and text input to the UI through an input router. While it lives the process's
// clipboard is the desktop's.
class Window {
 public:
  // Fails (nullptr, with the reason) without a display or when SDL cannot start.
  static std::shared_ptr<Window> Open(const WindowOptions& options, std::string& error);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Handles the pending events; returns false once the user asked to close the window.
  bool PumpEvents(engine::Runtime& runtime);
  // Draws the runtime's canvases and shows the frame.
  void Present(engine::Runtime& runtime);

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
  bool closeRequested_ = false;
  bool textInputOn_ = false;
};

}  // namespace render
