#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "render/FontFiles.h"
#include "render/FrameImage.h"
#include "render/SdlLibraries.h"
#include "render/UiRenderer.h"
#include "ui/Canvas.h"

struct SDL_Surface;
struct SDL_Renderer;

namespace render {

// Draws UI trees with SDL's software renderer into a surface in memory: no display, no window,
// so tests and benchmarks can look at frames anywhere (CI included).
class SurfaceRenderer {
 public:
  // Fails (nullptr, with the reason) when SDL, the font or the surface cannot be set up.
  static std::unique_ptr<SurfaceRenderer> Create(int width, int height, std::string& error, const FontFiles& fonts = {});
  ~SurfaceRenderer();
  SurfaceRenderer(const SurfaceRenderer&) = delete;
  SurfaceRenderer& operator=(const SurfaceRenderer&) = delete;

  // Clears to the background and draws the canvases.
  void Draw(const std::vector<ui::Canvas*>& canvases, engine::Color background = engine::Color::Black());
  FrameImage ReadPixels() const;

  int width() const { return width_; }
  int height() const { return height_; }
  UiRenderer& ui() { return *ui_; }

 private:
  SurfaceRenderer() = default;

  std::shared_ptr<SdlLibraries> libraries_;
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::unique_ptr<UiRenderer> ui_;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace render
