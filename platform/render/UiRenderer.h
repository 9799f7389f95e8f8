#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Math.h"
#include "render/DrawnPiece.h"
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
struct SDL_FPoint;
struct SDL_Color;
struct SDL_Vertex;
struct SDL_Surface;

namespace render {

// Draws UI trees into an SDL renderer (a window's or a software one on a surface). Each canvas
// is sized to the output, laid out, and drawn depth first: an object before its children,
// siblings in order, inactive objects and disabled graphics skipped. Images honour their
// type (simple, sliced, filled), colour, tint, colour modifier and own z rotation; labels are
// drawn line by line with the real font; a RectMask clips its descendants; a focused input
// field shows a caret after its text. Given the software renderer's target surface, scaled
// copies are drawn straight into it by a SurfaceBlitter (the same pixels, much sooner).
// Every drawing goes through a few pieces (copies, turned copies, shapes, fills), which a
// frame can also list without drawing, so that a retained frame draws again only the areas
// where its pieces changed (FrameDamage).
class UiRenderer {
 public:
  UiRenderer(SDL_Renderer* renderer, std::shared_ptr<FontCache> fonts, SDL_Surface* softwareTarget = nullptr);

  // Prepare, then draw.
  void Draw(const std::vector<ui::Canvas*>& canvases, int outputWidth, int outputHeight);
  // Sizes each canvas to the output, gives it the real text measurer and lays it out.
  void Prepare(const std::vector<ui::Canvas*>& canvases, int outputWidth, int outputHeight);
  // Draws canvases that Prepare has just laid out, and ends the frame.
  void DrawPrepared(const std::vector<ui::Canvas*>& canvases, int outputHeight);
  // The pieces DrawPrepared would draw, in order, drawing nothing.
  std::vector<DrawnPiece> Record(const std::vector<ui::Canvas*>& canvases, int outputHeight);
  // Draws what falls in `area` of canvases Prepare has just laid out, clipped to it: the same
  // pixels there as a whole frame when the area cuts no piece that does not cut exactly.
  void DrawArea(const std::vector<ui::Canvas*>& canvases, int outputHeight, const PixelBox& area);
  // Ends a frame drawn by areas (lets the caches drop what it did not use).
  void EndFrame();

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

  void Walk(const std::vector<ui::Canvas*>& canvases, int outputHeight);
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
  // The pieces. An unrotated copy of the texture (all of it without `source`), as tinted last.
  void Copy(const TextureCache::Texture& texture, const SDL_Rect* source, const SDL_FRect& target);
  // A copy turned by `angle` degrees clockwise about `center` (relative to the target).
  void CopyTurned(const TextureCache::Texture& texture, const SDL_Rect* source, const SDL_FRect& target, double angle, const SDL_FPoint& center);
  // Textured triangles, blended.
  void Shape(const TextureCache::Texture& texture, const std::vector<SDL_Vertex>& vertices, const std::vector<int>& indices);
  // A blended rectangle of one colour.
  void Fill(const SDL_FRect& rect, const SDL_Color& color);
  // Whether to draw a piece now: never while recording (it is listed), and when drawing an area,
  // only if it reaches the area. `bounds` is cut to the clip.
  bool Admit(PixelBox bounds, std::uint64_t key, bool cutsExactly);

  SDL_Renderer* renderer_;
  std::shared_ptr<FontCache> fonts_;
  std::shared_ptr<const TtfTextMeasurer> measurer_;
  TextureCache textures_;
  std::optional<SurfaceBlitter> blitter_;
  SurfaceBlitter::Modulation tint_;            // what Tint last set on the texture
  std::optional<SurfaceBlitter::Rect> clip_;  // what ApplyClip last set
  Frame frame_{};
  std::vector<DrawnPiece>* recording_ = nullptr;  // while Record lists the pieces
  std::optional<PixelBox> area_;                  // while DrawArea draws
};

}  // namespace render
