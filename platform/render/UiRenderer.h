#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Math.h"
#include "render/FontCache.h"
#include "render/SurfaceBlitter.h"
#include "render/TextureCache.h"
#include "render/TtfTextMeasurer.h"
#include "ui/Canvas.h"
#include "ui/ColorModifier.h"
#include "ui/Image.h"
#include "ui/InputField.h"
#include "ui/Text.h"

struct SDL_Renderer;
struct SDL_Rect;
struct SDL_FRect;
struct SDL_Surface;

namespace render {

// Draws UI trees into an SDL renderer (a window's or a software one on a surface). Each canvas
// is sized to the output, laid out, and drawn depth first: an object before its children,
// siblings in order, inactive objects and disabled graphics skipped. Images honour their
// type (simple, sliced, filled), colour, tint, colour modifier and own z rotation; labels are
// drawn line by line with the real font; a RectMask clips its descendants; a focused input
// field shows a caret after its text. Given the software renderer's target surface, scaled
// copies are drawn straight into it by a SurfaceBlitter (the same pixels, much sooner).
class UiRenderer {
 public:
  UiRenderer(SDL_Renderer* renderer, std::shared_ptr<FontCache> fonts, SDL_Surface* softwareTarget = nullptr);

  // Prepare, then draw.
  void Draw(const std::vector<ui::Canvas*>& canvases, int outputWidth, int outputHeight);
  // Sizes each canvas to the output, gives it the real text measurer and lays it out.
  void Prepare(const std::vector<ui::Canvas*>& canvases, int outputWidth, int outputHeight);
  // Draws canvases that Prepare has just laid out.
  void DrawPrepared(const std::vector<ui::Canvas*>& canvases, int outputHeight);

  const std::shared_ptr<const TtfTextMeasurer>& measurer() const { return measurer_; }
  const TextureCache& textures() const { return textures_; }

 private:
  struct Frame {
    engine::Rect area;  // the canvas rectangle in canvas units
    float scale;
    float outputHeight;
  };
  struct ScreenRect {
    float x, y, w, h;
  };

  void DrawObject(engine::GameObject& object, const std::optional<ScreenRect>& clip);
  void DrawImage(const ui::Image& image, const ui::ColorModifier* modifier);
  void DrawSliced(const TextureCache::Texture& texture, const ui::Sprite& sprite, ScreenRect dst, double angle, engine::Vector2 pivot);
  void DrawFilled(const ui::Image& image, const TextureCache::Texture& texture, ScreenRect dst, double angle, engine::Vector2 pivot);
  void DrawRadial(const ui::Image& image, const TextureCache::Texture& texture, ScreenRect dst);
  void DrawGradient(const ui::Image& image, const TextureCache::Texture& texture, ScreenRect dst, const ui::ColorModifier& modifier);
  void DrawText(const ui::Text& text);
  void DrawCaret(const ui::InputField& field);
  void ApplyClip(const std::optional<ScreenRect>& clip);

  ScreenRect ToScreen(const engine::Rect& world) const;
  void Tint(const TextureCache::Texture& texture, engine::Color color);
  // An unrotated copy of the texture (all of it without `source`).
  void Copy(const TextureCache::Texture& texture, const SDL_Rect* source, const SDL_FRect& target);

  SDL_Renderer* renderer_;
  std::shared_ptr<FontCache> fonts_;
  std::shared_ptr<const TtfTextMeasurer> measurer_;
  TextureCache textures_;
  std::optional<SurfaceBlitter> blitter_;
  SurfaceBlitter::Modulation tint_;            // what Tint last set on the texture
  std::optional<SurfaceBlitter::Rect> clip_;  // what ApplyClip last set
  Frame frame_{};
};

}  // namespace render
