#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "render/DrawnPiece.h"
#include "render/FontFiles.h"
#include "render/FrameImage.h"
#include "render/SdlLibraries.h"
#include "render/UiRenderer.h"
#include "ui/Canvas.h"

struct SDL_Surface;
struct SDL_Renderer;

namespace render {

// Draws UI trees with SDL's software renderer into a surface in memory: no display, no window,
// so tests and benchmarks can look at frames anywhere (CI included). The surface keeps the last
// frame, and the next one draws again only the areas where what is drawn changed.
class SurfaceRenderer {
 public:
  // Fails (nullptr, with the reason) when SDL, the font or the surface cannot be set up.
  static std::unique_ptr<SurfaceRenderer> Create(int width, int height, std::string& error, const FontFiles& fonts = {});
  ~SurfaceRenderer();
  SurfaceRenderer(const SurfaceRenderer&) = delete;
  SurfaceRenderer& operator=(const SurfaceRenderer&) = delete;

  // Draws the canvases over the background: where the frame's pieces differ from the last
  // frame's (FrameDamage), or everywhere at first, after Invalidate or on a new background.
  // The pixels are those of a frame drawn whole.
  void Draw(const std::vector<ui::Canvas*>& canvases, engine::Color background = engine::Color::Black());
  // The next Draw draws the whole frame.
  void Invalidate() { lastPieces_.reset(); }
  // The areas the last Draw drew (none when nothing changed).
  const std::vector<PixelBox>& redrawn() const { return redrawn_; }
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
  std::optional<std::vector<DrawnPiece>> lastPieces_;
  engine::Color lastBackground_;
  std::vector<PixelBox> redrawn_;
};

}  // namespace render
