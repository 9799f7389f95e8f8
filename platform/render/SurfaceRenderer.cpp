/*
 * Renders canvases into a memory surface, repainting only what changed. Create builds the parts in
 * order of dependence: libraries, fonts, surface, renderer, then the UI renderer. Draw records the
 * frame as pieces, compares them with the previous frame's, and clears and redraws each differing
 * area. This works because the surface keeps its contents between calls, so lastPieces_ and
 * lastBackground_ must describe what it currently holds.
 */
#include "render/SurfaceRenderer.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "render/FrameDamage.h"

namespace render {

std::unique_ptr<SurfaceRenderer> SurfaceRenderer::Create(int width, int height, std::string& error, const FontFiles& fonts) {
  if (width <= 0 || height <= 0) {
    error = "The surface needs a positive size";
    return nullptr;
  }
  std::unique_ptr<SurfaceRenderer> made(new SurfaceRenderer());
  made->libraries_ = SdlLibraries::Start(0, error);
  if (!made->libraries_) return nullptr;
  std::shared_ptr<FontCache> fontCache = FontCache::Open(fonts, made->libraries_, error);
  if (!fontCache) return nullptr;
  // Each handle is stored in the object at once, so an early return below frees what was made
  // through the destructor's null checks.
  made->surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
  if (made->surface_ == nullptr) {
    error = std::string("The surface could not be made: ") + SDL_GetError();
    return nullptr;
  }
  made->renderer_ = SDL_CreateSoftwareRenderer(made->surface_);
  if (made->renderer_ == nullptr) {
    error = std::string("The software renderer could not start: ") + SDL_GetError();
    return nullptr;
  }
  made->width_ = width;
  made->height_ = height;
  made->ui_ = std::make_unique<UiRenderer>(made->renderer_, std::move(fontCache), made->surface_);
  return made;
}

SurfaceRenderer::~SurfaceRenderer() {
  ui_.reset();  // its textures belong to the renderer
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  // The renderer draws into this surface, so it goes after the renderer; libraries_ is released
  // later still, once this body has ended.
  if (surface_ != nullptr) SDL_FreeSurface(surface_);
}

void SurfaceRenderer::Draw(const std::vector<ui::Canvas*>& canvases, engine::Color background) {
  ui_->Prepare(canvases, width_, height_);
  std::vector<DrawnPiece> pieces = ui_->Record(canvases, height_);
  const PixelBox whole{0, 0, width_, height_};
  // An empty lastPieces_, as at first or after Invalidate, makes this false and forces a whole
  // repaint.
  const bool same = lastPieces_ && background.r == lastBackground_.r && background.g == lastBackground_.g && background.b == lastBackground_.b &&
                    background.a == lastBackground_.a;
  redrawn_ = same ? FrameDamage::Between(*lastPieces_, pieces, whole) : std::vector<PixelBox>{whole};
  // Clamps, then rounds to the nearest byte: 0.5 becomes 127.5 + 0.5 = 128.
  auto channel = [](float v) { return static_cast<Uint8>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
  for (const PixelBox& area : redrawn_) {
    // Set again for each area. Without blending, a translucent background replaces the old pixels
    // instead of mixing with them.
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, channel(background.r), channel(background.g), channel(background.b), channel(background.a));
    const SDL_Rect rect{area.x0, area.y0, area.x1 - area.x0, area.y1 - area.y0};
    SDL_RenderFillRect(renderer_, &rect);
    ui_->DrawArea(canvases, height_, area);
  }
  ui_->EndFrame();
  // SDL may queue drawing commands; flushing makes them reach the surface before ReadPixels looks
  // at it.
  SDL_RenderFlush(renderer_);
  lastPieces_ = std::move(pieces);
  lastBackground_ = background;
}

FrameImage SurfaceRenderer::ReadPixels() const {
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4);
  SDL_LockSurface(surface_);
  for (int y = 0; y < height_; ++y) {
    // The surface's pitch may be larger than width * 4, so rows are copied one at a time into the
    // tightly packed result.
    const auto* row = static_cast<const std::uint8_t*>(surface_->pixels) + static_cast<std::ptrdiff_t>(y) * surface_->pitch;
    std::memcpy(rgba.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) * 4, row, static_cast<std::size_t>(width_) * 4);
  }
  SDL_UnlockSurface(surface_);
  return FrameImage(width_, height_, std::move(rgba));
}

}  // namespace render
