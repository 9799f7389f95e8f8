/*
 * Turns laid-out canvases into SDL drawing calls, or into a list of keyed pieces that stands for
 * those calls. Walk sets the scale and origin for a canvas and descends its objects; the drawing
 * methods compute screen rectangles with ToScreen and end in Copy, CopyTurned, Shape or Fill.
 * Those four build a digest of their parameters and ask Admit whether to draw, so recording, area
 * drawing and whole frames share one path. The frame, clip, tint, recording list and area are
 * members that the pieces read, so they must be set before a piece is issued. Layout has to be
 * prepared before a walk, and EndFrame follows once the frame's drawing is done.
 */
#include "render/UiRenderer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <bit>
#include <numbers>

#include "ui/RectMask.h"
#include "ui/TextAnchor.h"

namespace render {

namespace {

// Rounds to the nearest step after clamping: 0.5 gives 127.5 + 0.5 = 128, and 1.0 gives 255.5,
// which truncates to 255 and so cannot wrap.
Uint8 Channel(float value) { return static_cast<Uint8>(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f); }

SDL_Color ToSdl(engine::Color c) { return SDL_Color{Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a)}; }

engine::Color Multiply(engine::Color a, engine::Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

SDL_FRect ToFRect(float x, float y, float w, float h) { return SDL_FRect{x, y, w, h}; }

// A digest of a piece's parameters, word by word.
class Digest {
 public:
  // Order matters, since each word is mixed into the hash of those before it. A multiplication
  // carries only upwards, so the shift folds the high bits back down for the next round.
  Digest& Add(std::uint64_t value) {
    hash_ = (hash_ ^ value) * 0x100000001B3ull;
    hash_ ^= hash_ >> 29;
    return *this;
  }
  // Hashes the exact bits, so the smallest change of a coordinate changes the input; 0.0 and -0.0
  // count as different.
  Digest& Add(float value) { return Add(static_cast<std::uint64_t>(std::bit_cast<std::uint32_t>(value))); }
  Digest& Add(const SDL_FRect& r) { return Add(r.x).Add(r.y).Add(r.w).Add(r.h); }
  Digest& Add(const SDL_Rect* r) {
    return r == nullptr ? Add(std::uint64_t{0}) : Add(Pack(r->x, r->y)).Add(Pack(r->w, r->h));
  }
  // A missing clip still adds a word, so that having no clip is itself part of the key.
  Digest& Add(const std::optional<SurfaceBlitter::Rect>& r) { return r ? Add(Pack(r->x, r->y)).Add(Pack(r->w, r->h)) : Add(std::uint64_t{1}); }
  Digest& Add(const SurfaceBlitter::Modulation& m) {
    // The four channels fill the low 32 bits and the blend flag sits at bit 32, so none of them
    // overlaps another.
    return Add(static_cast<std::uint64_t>(m.r) | static_cast<std::uint64_t>(m.g) << 8 | static_cast<std::uint64_t>(m.b) << 16 |
               static_cast<std::uint64_t>(m.a) << 24 | (m.blend ? std::uint64_t{1} << 32 : 0));
  }
  std::uint64_t value() const { return hash_; }

 private:
  // Both halves go through an unsigned 32-bit type; otherwise a negative b would be sign-extended
  // over a. Pack(1, -1) is 0x00000001FFFFFFFF.
  static std::uint64_t Pack(int a, int b) { return static_cast<std::uint64_t>(static_cast<std::uint32_t>(a)) << 32 | static_cast<std::uint32_t>(b); }
  std::uint64_t hash_ = 0xCBF29CE484222325ull;
};

// Goes first into each key, so that two kinds of piece with the same numbers do not share a
// digest.
enum class PieceKind : std::uint64_t { Copy = 1, Turned, Shape, Fill };

// The pixels a float rectangle can touch, with a pixel to spare on each side.
PixelBox Around(float left, float top, float right, float bottom, int spare) {
  // The right and bottom edges are exclusive. With a spare of 1, a span from 10.2 to 20.5 becomes
  // 9 to 22: floor 10 less 1, ceiling 21 plus 1.
  return PixelBox{static_cast<int>(std::floor(left)) - spare, static_cast<int>(std::floor(top)) - spare, static_cast<int>(std::ceil(right)) + spare,
                  static_cast<int>(std::ceil(bottom)) + spare};
}

}  // namespace

// The measurer and the texture cache share one font cache, so text is measured with the same fonts
// that draw it. Without a target surface blitter_ stays empty and Copy always goes through SDL.
UiRenderer::UiRenderer(SDL_Renderer* renderer, std::shared_ptr<FontCache> fonts, SDL_Surface* softwareTarget)
    : renderer_(renderer), fonts_(fonts), measurer_(std::make_shared<TtfTextMeasurer>(fonts)), textures_(renderer, fonts) {
  if (softwareTarget != nullptr) blitter_.emplace(softwareTarget);
}

// Canvas y runs up from the bottom and screen y runs down, so the rectangle's upper edge gives the
// screen top. With the area at the origin, scale 2 and an output 600 high, y 10 and height 20 give
// top 600 - 30 * 2 = 540 and height 40.
UiRenderer::ScreenRect UiRenderer::ToScreen(const engine::Rect& world) const {
  float x = (world.x - frame_.area.x) * frame_.scale;
  float top = frame_.outputHeight - (world.y + world.height - frame_.area.y) * frame_.scale;
  return ScreenRect{x, top, world.width * frame_.scale, world.height * frame_.scale};
}

// The modulation stays on the texture, which several graphics may share, so it has to be set again
// before each copy. tint_ mirrors it because the blitter and the piece keys cannot read it from
// SDL.
void UiRenderer::Tint(const TextureCache::Texture& texture, engine::Color color) {
  SDL_Color c = ToSdl(color);
  SDL_SetTextureColorMod(texture.texture, c.r, c.g, c.b);
  SDL_SetTextureAlphaMod(texture.texture, c.a);
  // Opaque pictures at full alpha need no blending (much faster in software).
  const bool blend = !(texture.opaque && c.a == 255);
  // The test uses the rounded alpha: 0.999 becomes 255 and counts as full.
  SDL_SetTextureBlendMode(texture.texture, blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
  tint_ = SurfaceBlitter::Modulation{c.r, c.g, c.b, c.a, blend};
}

void UiRenderer::Copy(const TextureCache::Texture& texture, const SDL_Rect* source, const SDL_FRect& target) {
  // The integer rectangle SDL's software renderer takes from a float one.
  const SurfaceBlitter::Rect to{static_cast<int>(target.x), static_cast<int>(target.y), static_cast<int>(target.w), static_cast<int>(target.h)};
  const SurfaceBlitter::Rect from = source != nullptr ? SurfaceBlitter::Rect{source->x, source->y, source->w, source->h}
                                                      : SurfaceBlitter::Rect{0, 0, texture.width, texture.height};
  const SurfaceBlitter::Picture picture{texture.id, texture.pixels, texture.width, texture.height};
  const SurfaceBlitter::Rect* clip = clip_ ? &*clip_ : nullptr;
  // Settled before Admit, because whether the blitter takes the copy also decides how the piece is
  // recorded. The recorded flag thus describes the path that a later draw will use.
  const bool blitted = blitter_ && blitter_->Takes(picture, from, to, tint_, clip);
  // An unscaled copy is cut exactly by SDL; a scaled one only by the blitter.
  const bool cutsExactly = (from.w == to.w && from.h == to.h) || blitted;
  // The key takes the float target rather than the truncated one, and the tint as well, so a
  // change of colour alone marks the piece as changed.
  const std::uint64_t key = Digest().Add(static_cast<std::uint64_t>(PieceKind::Copy)).Add(texture.id).Add(tint_).Add(source).Add(target).Add(clip_).value();
  if (!Admit(Around(target.x, target.y, target.x + target.w, target.y + target.h, 1), key, cutsExactly)) return;
  if (blitted) {
    SDL_RenderFlush(renderer_);  // what SDL still has queued lies under this copy
    // The blitter writes to the surface itself rather than through SDL's queue, so it is given the
    // mask and the area explicitly. The area is kept as corners and becomes a position and size
    // here.
    const SurfaceBlitter::Rect area = area_ ? SurfaceBlitter::Rect{area_->x0, area_->y0, area_->x1 - area_->x0, area_->y1 - area_->y0} : SurfaceBlitter::Rect{};
    blitter_->Copy(picture, from, to, tint_, clip, area_ ? &area : nullptr);
    return;
  }
  SDL_RenderCopyF(renderer_, texture.texture, source, &target);
}

// The target's corners are turned by hand only to find the bounds for Admit; SDL does the drawing.
// The piece is recorded as not cutting exactly, so a partial redraw should take in the whole of
// it.
void UiRenderer::CopyTurned(const TextureCache::Texture& texture, const SDL_Rect* source, const SDL_FRect& target, double angle, const SDL_FPoint& center) {
  // The turned corners' bounds.
  const double turn = angle * std::numbers::pi / 180;
  const double c = std::cos(turn), s = std::sin(turn);
  const double cx = target.x + center.x, cy = target.y + center.y;
  // Starting from the unturned corner can make the bounds larger than needed but never too small.
  float left = target.x, top = target.y, right = target.x, bottom = target.y;
  for (auto [x, y] : {std::pair{target.x, target.y}, {target.x + target.w, target.y}, {target.x, target.y + target.h}, {target.x + target.w, target.y + target.h}}) {
    // With y running down this turns clockwise, as SDL does: at 90 degrees about the origin, (10,
    // 0) goes to (0, 10), which is below it.
    const auto tx = static_cast<float>(cx + (x - cx) * c - (y - cy) * s), ty = static_cast<float>(cy + (x - cx) * s + (y - cy) * c);
    left = std::min(left, tx), right = std::max(right, tx), top = std::min(top, ty), bottom = std::max(bottom, ty);
  }
  const std::uint64_t key = Digest()
                                .Add(static_cast<std::uint64_t>(PieceKind::Turned))
                                .Add(texture.id)
                                .Add(tint_)
                                .Add(source)
                                .Add(target)
                                .Add(std::bit_cast<std::uint64_t>(angle))
                                .Add(center.x)
                                .Add(center.y)
                                .Add(clip_)
                                .value();
  if (!Admit(Around(left, top, right, bottom, 2), key, false)) return;
  SDL_RenderCopyExF(renderer_, texture.texture, source, &target, angle, &center, SDL_FLIP_NONE);
}

// Bounds and key are gathered in one pass over the vertices. Colours are hashed per vertex and
// tint_ is left out, because callers put the image's colour into the vertices and set the texture
// to white.
void UiRenderer::Shape(const TextureCache::Texture& texture, const std::vector<SDL_Vertex>& vertices, const std::vector<int>& indices) {
  // The bounds start from the first vertex, so there must be one.
  if (vertices.empty()) return;
  Digest digest;
  digest.Add(static_cast<std::uint64_t>(PieceKind::Shape)).Add(texture.id).Add(clip_);
  float left = vertices[0].position.x, top = vertices[0].position.y, right = left, bottom = top;
  for (const SDL_Vertex& v : vertices) {
    left = std::min(left, v.position.x), right = std::max(right, v.position.x);
    top = std::min(top, v.position.y), bottom = std::max(bottom, v.position.y);
    digest.Add(v.position.x).Add(v.position.y).Add(v.tex_coord.x).Add(v.tex_coord.y);
    digest.Add(static_cast<std::uint64_t>(v.color.r) | static_cast<std::uint64_t>(v.color.g) << 8 | static_cast<std::uint64_t>(v.color.b) << 16 |
               static_cast<std::uint64_t>(v.color.a) << 24);
  }
  // The same points joined differently make another picture, so the indices belong to the key.
  for (int index : indices) digest.Add(static_cast<std::uint64_t>(static_cast<std::uint32_t>(index)));
  if (!Admit(Around(left, top, right, bottom, 2), digest.value(), false)) return;
  SDL_RenderGeometry(renderer_, texture.texture, vertices.data(), static_cast<int>(vertices.size()), indices.data(), static_cast<int>(indices.size()));
}

void UiRenderer::Fill(const SDL_FRect& rect, const SDL_Color& color) {
  const std::uint64_t key = Digest()
                                .Add(static_cast<std::uint64_t>(PieceKind::Fill))
                                .Add(rect)
                                .Add(static_cast<std::uint64_t>(color.r) | static_cast<std::uint64_t>(color.g) << 8 |
                                     static_cast<std::uint64_t>(color.b) << 16 | static_cast<std::uint64_t>(color.a) << 24)
                                .Add(clip_)
                                .value();
  if (!Admit(Around(rect.x, rect.y, rect.x + rect.w, rect.y + rect.h, 1), key, true)) return;
  // Blend mode and colour are renderer-wide state that others change, such as the window's clear,
  // which turns blending off. They are therefore set for each fill.
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(renderer_, color.r, color.g, color.b, color.a);
  SDL_RenderFillRectF(renderer_, &rect);
}

// The single gate before any SDL drawing. Recording takes precedence and always answers false,
// which is what keeps Record from drawing; with neither a recording nor an area, the answer is
// true.
bool UiRenderer::Admit(PixelBox bounds, std::uint64_t key, bool cutsExactly) {
  // Cutting to the mask first keeps hidden parts out of the damage: a piece wholly outside its
  // mask has empty bounds and is not listed.
  if (clip_) bounds = bounds.Intersection(PixelBox{clip_->x, clip_->y, clip_->x + clip_->w, clip_->y + clip_->h});
  if (recording_ != nullptr) {
    if (!bounds.Empty()) recording_->push_back(DrawnPiece{bounds, key, cutsExactly});
    return false;
  }
  return !area_ || area_->Intersects(bounds);
}

void UiRenderer::Draw(const std::vector<ui::Canvas*>& canvases, int outputWidth, int outputHeight) {
  Prepare(canvases, outputWidth, outputHeight);
  DrawPrepared(canvases, outputHeight);
}

void UiRenderer::Prepare(const std::vector<ui::Canvas*>& canvases, int outputWidth, int outputHeight) {
  for (ui::Canvas* canvas : canvases) {
    if (canvas == nullptr || !canvas->IsAlive() || !canvas->isActiveAndEnabled()) continue;
    // The measurer and screen size go in before UpdateLayout, so that the layout is computed with
    // the real font widths and the current output size.
    canvas->SetTextMeasurer(measurer_);
    canvas->SetScreenSize({static_cast<float>(outputWidth), static_cast<float>(outputHeight)});
    canvas->UpdateLayout();
  }
}

void UiRenderer::DrawPrepared(const std::vector<ui::Canvas*>& canvases, int outputHeight) {
  Walk(canvases, outputHeight);
  EndFrame();
}

// Runs the same walk as a real draw, so the list keeps the drawing order. Textures are still
// looked up, because their ids and sizes enter the keys and bounds. The caches' frame is not ended
// here.
std::vector<DrawnPiece> UiRenderer::Record(const std::vector<ui::Canvas*>& canvases, int outputHeight) {
  std::vector<DrawnPiece> pieces;
  recording_ = &pieces;
  Walk(canvases, outputHeight);
  // recording_ points at a local vector and must be cleared before it goes out of scope; while it
  // is set, no piece is drawn.
  recording_ = nullptr;
  return pieces;
}

// Does not end the frame, so several areas can be drawn in a row before the caller calls EndFrame
// once.
void UiRenderer::DrawArea(const std::vector<ui::Canvas*>& canvases, int outputHeight, const PixelBox& area) {
  area_ = area;
  Walk(canvases, outputHeight);
  area_.reset();
  // Walk's last ApplyClip ran while area_ was still set and left SDL clipped to the area, so the
  // clip is removed here.
  SDL_RenderSetClipRect(renderer_, nullptr);
}

void UiRenderer::EndFrame() {
  textures_.EndFrame();
  if (blitter_) blitter_->EndFrame();
}

void UiRenderer::Walk(const std::vector<ui::Canvas*>& canvases, int outputHeight) {
  for (ui::Canvas* canvas : canvases) {
    if (canvas == nullptr || !canvas->IsAlive() || !canvas->isActiveAndEnabled()) continue;
    // Scale and origin differ between canvases. ToScreen, the slicing and the text all read them
    // from frame_, so it is replaced before the canvas's first object is drawn.
    frame_ = Frame{canvas->transform().worldRect(), canvas->scaleFactor(), static_cast<float>(outputHeight)};
    ApplyClip(std::nullopt);
    DrawObject(canvas->gameObject(), std::nullopt);
  }
  ApplyClip(std::nullopt);
}

// Keeps two results: clip_ is the mask alone, for keys, bounds and the blitter, while SDL gets the
// mask cut with the area. Keeping the area out of clip_ lets a piece have the same key whether it
// is recorded or drawn by areas.
void UiRenderer::ApplyClip(const std::optional<ScreenRect>& clip) {
  clip_.reset();
  if (clip) {
    SDL_Rect rect{static_cast<int>(std::floor(clip->x)), static_cast<int>(std::floor(clip->y)), static_cast<int>(std::ceil(clip->w)),
                  static_cast<int>(std::ceil(clip->h))};
    // An empty mask must hide everything, so it stays a set clip of zero size off the screen.
    // Leaving clip_ unset would mean no clipping at all.
    if (rect.w <= 0 || rect.h <= 0) rect = SDL_Rect{-1, -1, 0, 0};
    clip_ = SurfaceBlitter::Rect{rect.x, rect.y, rect.w, rect.h};
  }
  // Recording needs clip_ for keys and bounds but must leave the renderer's state alone.
  if (recording_ != nullptr) return;
  // SDL clips to the mask and to the area being drawn.
  std::optional<PixelBox> cut = area_;
  if (clip_) {
    const PixelBox mask{clip_->x, clip_->y, clip_->x + clip_->w, clip_->y + clip_->h};
    cut = cut ? cut->Intersection(mask) : mask;
  }
  if (!cut) {
    SDL_RenderSetClipRect(renderer_, nullptr);
    return;
  }
  // Boxes that do not meet could give a negative width or height, so they are replaced by an empty
  // rectangle off the screen.
  const SDL_Rect rect = cut->Empty() ? SDL_Rect{-1, -1, 0, 0} : SDL_Rect{cut->x0, cut->y0, cut->x1 - cut->x0, cut->y1 - cut->y0};
  SDL_RenderSetClipRect(renderer_, &rect);
}

// Works in two passes over the components, because a colour modifier may stand after the image it
// affects. The caret comes last, so it lies over the children, among which the field's label may
// be.
void UiRenderer::DrawObject(engine::GameObject& object, const std::optional<ScreenRect>& clip) {
  if (!object.IsAlive() || !object.activeInHierarchy()) return;
  const ui::ColorModifier* modifier = nullptr;
  const ui::InputField* focusedField = nullptr;
  bool masks = false;
  for (const auto& component : object.components()) {
    if (!component->IsAlive() || !component->enabled()) continue;
    // With several enabled modifiers the last one in component order wins.
    if (auto* m = dynamic_cast<const ui::ColorModifier*>(component.get())) modifier = m;
    if (auto* field = dynamic_cast<const ui::InputField*>(component.get()); field != nullptr && field->isFocused()) focusedField = field;
    if (dynamic_cast<const ui::RectMask*>(component.get()) != nullptr) masks = true;
  }
  for (const auto& component : object.components()) {
    if (!component->IsAlive() || !component->enabled()) continue;
    if (auto* image = dynamic_cast<const ui::Image*>(component.get())) {
      DrawImage(*image, modifier);
    } else if (auto* text = dynamic_cast<const ui::Text*>(component.get())) {
      DrawText(*text);
    }
  }
  // The object's own graphics have already been drawn under the parent's clip; its mask applies to
  // its children alone.
  std::optional<ScreenRect> inner = clip;
  if (masks) {
    ScreenRect own = ToScreen(object.transform().worldRect());
    if (clip) {
      float left = std::max(own.x, clip->x);
      float top = std::max(own.y, clip->y);
      float right = std::min(own.x + own.w, clip->x + clip->w);
      float bottom = std::min(own.y + own.h, clip->y + clip->h);
      // Nested masks intersect. If they do not meet, the size is held at 0: a left edge of 150 and
      // a right edge of 100 give width 0, which ApplyClip turns into a clip that hides everything.
      own = ScreenRect{left, top, std::max(0.0f, right - left), std::max(0.0f, bottom - top)};
    }
    inner = own;
    ApplyClip(inner);
  }
  for (std::size_t i = 0; i < object.childCount(); ++i) DrawObject(object.child(i), inner);
  // Puts the parent's clip back for the caret and for the siblings that follow, which rely on
  // finding it unchanged.
  if (masks) ApplyClip(clip);
  if (focusedField != nullptr) DrawCaret(*focusedField);
}

// Settles the final rectangle and pivot first, then chooses the way to draw by modifier, type and
// angle. Invisible colours, empty rectangles and missing textures leave early, so the helpers get
// a usable texture and a positive size.
void UiRenderer::DrawImage(const ui::Image& image, const ui::ColorModifier* modifier) {
  engine::Color color = image.drawnColor();
  if (color.a <= 0) return;
  const engine::RectTransform& rect = image.transform();
  ScreenRect dst = ToScreen(rect.worldRect());
  if (dst.w <= 0 || dst.h <= 0) return;
  const ui::Sprite* sprite = image.sprite();
  // An image without a sprite is a plain rectangle: the white texture takes on the image's colour
  // through the tint.
  TextureCache::Texture texture = sprite != nullptr ? textures_.ForSprite(*sprite) : textures_.White();
  if (texture.texture == nullptr) return;

  // Fits the sprite's proportions inside the rectangle and shares out the free space by the pivot.
  // A square sprite in 200 by 100 gives width min(200, 100) = 100, and a pivot x of 0.5 moves it
  // right by 50. The pivot's y is inverted because the screen's y runs down.
  if (image.preserveAspect() && sprite != nullptr && image.type() != ui::ImageType::Sliced && sprite->width() > 0 && sprite->height() > 0) {
    float aspect = static_cast<float>(sprite->width()) / static_cast<float>(sprite->height());
    float width = std::min(dst.w, dst.h * aspect);
    float height = width / aspect;
    engine::Vector2 pivot = rect.pivot();
    dst = ScreenRect{dst.x + (dst.w - width) * pivot.x, dst.y + (dst.h - height) * (1 - pivot.y), width, height};
  }
  // The engine turns counter-clockwise in y-up space; the screen's y runs down.
  double angle = -static_cast<double>(rect.localEulerAngles().z);
  // Relative to the top left corner of the drawn rectangle, so it is computed after the aspect fit
  // has settled the size.
  engine::Vector2 pivot{dst.w * rect.pivot().x, dst.h * (1 - rect.pivot().y)};

  if (modifier != nullptr && angle == 0) {
    DrawGradient(image, texture, dst, *modifier);
    return;
  }
  Tint(texture, color);
  // Without a border there is nothing to slice, and such an image is stretched whole by the last
  // branch.
  if (image.type() == ui::ImageType::Sliced && sprite != nullptr && !sprite->border().IsEmpty()) {
    DrawSliced(texture, *sprite, dst, angle, pivot);
  } else if (image.type() == ui::ImageType::Filled) {
    DrawFilled(image, texture, dst, angle, pivot);
  } else {
    SDL_FRect target = ToFRect(dst.x, dst.y, dst.w, dst.h);
    // Unturned images take Copy rather than a turn by zero degrees, since Copy can use the blitter
    // and can cut exactly.
    if (angle == 0) {
      Copy(texture, nullptr, target);
    } else {
      SDL_FPoint center{pivot.x, pivot.y};
      CopyTurned(texture, nullptr, target, angle, center);
    }
  }
}

void UiRenderer::DrawSliced(const TextureCache::Texture& texture, const ui::Sprite& sprite, ScreenRect dst, double angle, engine::Vector2 pivot) {
  ui::SpriteBorder border = sprite.border();
  const float sw = static_cast<float>(sprite.width());
  const float sh = static_cast<float>(sprite.height());
  // Borders are in sprite pixels, one canvas unit each; they shrink together when the rectangle
  // is smaller than both of them.
  float left = border.left * frame_.scale, right = border.right * frame_.scale;
  float top = border.top * frame_.scale, bottom = border.bottom * frame_.scale;
  // Two borders of 20 in a width of 30 give 30 / 40 = 0.75, so each shrinks to 15 and the middle
  // column vanishes. The test for a sum above 0 guards the division.
  float fitX = left + right > dst.w && left + right > 0 ? dst.w / (left + right) : 1;
  float fitY = top + bottom > dst.h && top + bottom > 0 ? dst.h / (top + bottom) : 1;
  left *= fitX, right *= fitX, top *= fitY, bottom *= fitY;
  // The source cuts keep the full border even when the target borders shrink, so corners are
  // scaled down rather than cropped.
  const float srcX[4] = {0, border.left, sw - border.right, sw};
  const float srcY[4] = {0, border.top, sh - border.bottom, sh};
  // Edges on whole pixels: the nine pieces then meet exactly (a renderer that rounds each
  // piece on its own leaves seams of one pixel between them).
  const float dstX[4] = {std::round(dst.x), std::round(dst.x + left), std::round(dst.x + dst.w - right), std::round(dst.x + dst.w)};
  const float dstY[4] = {std::round(dst.y), std::round(dst.y + top), std::round(dst.y + dst.h - bottom), std::round(dst.y + dst.h)};
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) {
      SDL_Rect source{static_cast<int>(srcX[column]), static_cast<int>(srcY[row]), static_cast<int>(srcX[column + 1] - srcX[column]),
                      static_cast<int>(srcY[row + 1] - srcY[row])};
      SDL_FRect target = ToFRect(dstX[column], dstY[row], dstX[column + 1] - dstX[column], dstY[row + 1] - dstY[row]);
      // Columns or rows without a border, or squeezed to nothing by the fit, have no pixels to
      // copy.
      if (source.w <= 0 || source.h <= 0 || target.w <= 0 || target.h <= 0) continue;
      if (angle == 0) {
        Copy(texture, &source, target);
      } else {
        // SDL takes the centre relative to each piece's target, but all the pieces must turn about
        // one screen point. With dst.x 100, pivot x 50 and a piece at 120, its centre is 30.
        SDL_FPoint center{dst.x + pivot.x - target.x, dst.y + pivot.y - target.y};
        CopyTurned(texture, &source, target, angle, center);
      }
    }
  }
}

// Draws with whatever Tint last set, so the caller tints first; the radial fan sets its own
// colours.
void UiRenderer::DrawFilled(const ui::Image& image, const TextureCache::Texture& texture, ScreenRect dst, double angle, engine::Vector2 pivot) {
  const float amount = image.fillAmount();
  if (amount <= 0) return;
  if (image.fillMethod() == ui::FillMethod::Radial360) {
    DrawRadial(image, texture, dst);
    return;
  }
  const bool fromEnd = image.fillOrigin() == ui::FillOrigin::End;
  SDL_FRect source{0, 0, static_cast<float>(texture.width), static_cast<float>(texture.height)};
  SDL_FRect target = ToFRect(dst.x, dst.y, dst.w, dst.h);
  if (image.fillMethod() == ui::FillMethod::Horizontal) {
    // Source and target shrink by the same fraction, so the picture is uncovered rather than
    // squeezed. From the end, with amount 0.25, a texture 64 wide gives source width 16 at x 48,
    // and a target 200 wide gives 50 at offset 150.
    source.w *= amount;
    target.w *= amount;
    if (fromEnd) {
      source.x = static_cast<float>(texture.width) - source.w;
      target.x = dst.x + dst.w - target.w;
    }
  } else {
    // Rows run top to bottom on screen and in the texture; the start is the bottom.
    source.h *= amount;
    target.h *= amount;
    if (!fromEnd) {
      source.y = static_cast<float>(texture.height) - source.h;
      target.y = dst.y + dst.h - target.h;
    }
  }
  // Source rectangles are whole pixels, so a very small amount could round to nothing; at least
  // one pixel is kept for the thin target to show.
  SDL_Rect sourcePixels{static_cast<int>(source.x), static_cast<int>(source.y), std::max(1, static_cast<int>(std::lround(source.w))),
                        std::max(1, static_cast<int>(std::lround(source.h)))};
  // The pivot belongs to the full rectangle, so it is restated relative to the cut one; otherwise
  // the turning point would shift as the fill changes.
  SDL_FPoint center{dst.x + pivot.x - target.x, dst.y + pivot.y - target.y};
  CopyTurned(texture, &sourcePixels, target, angle, center);
}

void UiRenderer::DrawRadial(const ui::Image& image, const TextureCache::Texture& texture, ScreenRect dst) {
  // A fan from the centre, starting at the top, clockwise (counter-clockwise from the end).
  const float amount = image.fillAmount();
  // A full circle has 48 steps of 7.5 degrees and a quarter has 12, so the step stays near that
  // size whatever the amount. Small amounts still get two.
  const int steps = std::max(2, static_cast<int>(std::ceil(48 * amount)));
  const float direction = image.fillOrigin() == ui::FillOrigin::End ? -1.0f : 1.0f;
  SDL_Color color = ToSdl(image.drawnColor());
  std::vector<SDL_Vertex> vertices;
  vertices.reserve(static_cast<std::size_t>(steps) + 2);
  vertices.push_back(SDL_Vertex{SDL_FPoint{dst.x + dst.w / 2, dst.y + dst.h / 2}, color, SDL_FPoint{0.5f, 0.5f}});
  // Steps need one more edge point than there are triangles; with the centre that makes steps + 2
  // vertices, as reserved.
  for (int i = 0; i <= steps; ++i) {
    float turn = amount * static_cast<float>(i) / static_cast<float>(steps);
    float angle = direction * turn * 2 * std::numbers::pi_v<float>;
    // Point on the rectangle's inscribed ellipse scaled out to its edge.
    float sx = std::sin(angle), sy = -std::cos(angle);
    // Scales the larger component to 1, which puts the point on the edge of the square: at 45
    // degrees both are about 0.707, reach is 1.414, and u = 1, v = 0 is the top right corner. The
    // larger component never falls below 0.707, so the division is sound.
    float reach = 1 / std::max(std::abs(sx), std::abs(sy));
    float u = 0.5f + 0.5f * sx * reach, v = 0.5f + 0.5f * sy * reach;
    vertices.push_back(SDL_Vertex{SDL_FPoint{dst.x + u * dst.w, dst.y + v * dst.h}, color, SDL_FPoint{u, v}});
  }
  std::vector<int> indices;
  // Vertex 0 is the centre, and the last triangle ends at vertex steps + 1, the final one pushed.
  for (int i = 1; i <= steps; ++i) indices.insert(indices.end(), {0, i, i + 1});
  Tint(texture, engine::Color::White());
  // Must follow Tint, which turns blending off for an opaque texture at full alpha, while the
  // vertices may carry a lower alpha of their own.
  SDL_SetTextureBlendMode(texture.texture, SDL_BLENDMODE_BLEND);
  Shape(texture, vertices, indices);
}

// Builds a strip of 16 quads whose vertex colours are the image's colour times the modifier's
// factor at that edge; SDL interpolates between them.
void UiRenderer::DrawGradient(const ui::Image& image, const TextureCache::Texture& texture, ScreenRect dst, const ui::ColorModifier& modifier) {
  // Quads along the modifier's axis with the factor at each edge; a filled image is cut first.
  constexpr int kSegments = 16;
  const bool horizontal = modifier.axis() == ui::Axis::Horizontal;
  float from = 0, to = 1;  // the drawn part, as fractions of the rectangle along the axis
  if (image.type() == ui::ImageType::Filled && image.fillMethod() != ui::FillMethod::Radial360) {
    bool sameAxis = (image.fillMethod() == ui::FillMethod::Horizontal) == horizontal;
    if (!sameAxis) {
      // DrawFilled sets no colour for a straight fill, so the tint comes first. At angle 0 the
      // pivot has no effect and can be left empty.
      Tint(texture, image.drawnColor());
      DrawFilled(image, texture, dst, 0, {});
      return;
    }
    if (image.fillOrigin() == ui::FillOrigin::End) {
      from = 1 - image.fillAmount();
    } else {
      to = image.fillAmount();
    }
  }
  if (to <= from) return;
  const engine::Color base = image.drawnColor();
  std::vector<SDL_Vertex> vertices;
  std::vector<int> indices;
  for (int i = 0; i <= kSegments; ++i) {
    // t is a fraction of the whole rectangle, not of the drawn part, so colours stay in place
    // while the fill grows. With the fill reaching 0.5, edge 8 of 16 lies at t = 0.25.
    float t = from + (to - from) * static_cast<float>(i) / kSegments;
    SDL_Color color = ToSdl(Multiply(base, modifier.FactorAt(t)));
    if (horizontal) {
      float x = dst.x + dst.w * t;
      vertices.push_back(SDL_Vertex{SDL_FPoint{x, dst.y}, color, SDL_FPoint{t, 0}});
      vertices.push_back(SDL_Vertex{SDL_FPoint{x, dst.y + dst.h}, color, SDL_FPoint{t, 1}});
    } else {
      // Along the vertical axis t = 0 is the bottom, as for vertical fills, so both the screen y
      // and the texture row use 1 - t.
      float y = dst.y + dst.h * (1 - t);
      vertices.push_back(SDL_Vertex{SDL_FPoint{dst.x, y}, color, SDL_FPoint{0, 1 - t}});
      vertices.push_back(SDL_Vertex{SDL_FPoint{dst.x + dst.w, y}, color, SDL_FPoint{1, 1 - t}});
    }
    if (i > 0) {
      // Each edge adds two vertices, so the quad before edge i starts at 2 * (i - 1). The first
      // quad is the triangles 0, 1, 2 and 1, 3, 2.
      int a = 2 * (i - 1);
      indices.insert(indices.end(), {a, a + 1, a + 2, a + 1, a + 3, a + 2});
    }
  }
  Tint(texture, engine::Color::White());
  SDL_SetTextureBlendMode(texture.texture, SDL_BLENDMODE_BLEND);
  Shape(texture, vertices, indices);
}

// Places lines in canvas units but draws glyphs made at the final pixel size, so text is not
// resampled when the canvas is scaled.
void UiRenderer::DrawText(const ui::Text& text) {
  engine::Color color = text.drawnColor();
  if (color.a <= 0 || text.text().empty()) return;
  const engine::Rect area = text.transform().worldRect();
  const std::vector<ui::TextLine>& lines = text.lines();
  const float lineHeight = text.lineHeight();
  const float total = lineHeight * static_cast<float>(lines.size());
  // A font size of 14 at scale 1.5 is drawn at 21 pixels; a very small scale still asks for at
  // least 1.
  const int pixelSize = std::max(1, static_cast<int>(std::lround(static_cast<float>(text.fontSize()) * frame_.scale)));
  const float hFraction = ui::HorizontalFraction(text.alignment());
  const float vFraction = ui::VerticalFraction(text.alignment());
  // Top of the text block in canvas units (y up).
  float top = area.y + area.height - (area.height - total) * vFraction;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    TextureCache::Texture texture = textures_.ForText(lines[i].text, pixelSize, text.bold());
    // A line without a texture still takes up its height, because positions are computed from the
    // line's index.
    if (texture.texture == nullptr) continue;
    float widthUnits = static_cast<float>(texture.width) / frame_.scale;
    float x = area.x + (area.width - widthUnits) * hFraction;
    float lineTop = top - lineHeight * static_cast<float>(i);
    // With y up, a rectangle starts at its lower edge, hence the line's top less its height.
    ScreenRect dst = ToScreen(engine::Rect{x, lineTop - lineHeight, widthUnits, lineHeight});
    // Keep the glyphs at their rendered pixel size, centred in the line's box.
    float y = dst.y + (dst.h - static_cast<float>(texture.height)) / 2;
    // Whole positions and the texture's own size make this an unscaled copy, which Copy can report
    // as cutting exactly and whose pixels stay sharp.
    SDL_FRect target = ToFRect(std::round(dst.x), std::round(y), static_cast<float>(texture.width), static_cast<float>(texture.height));
    Tint(texture, color);
    Copy(texture, nullptr, target);
  }
}

void UiRenderer::DrawCaret(const ui::InputField& field) {
  const ui::Text* label = field.textComponent();
  if (label == nullptr || !label->IsAlive() || !label->gameObject().activeInHierarchy()) return;
  const engine::Rect area = label->transform().worldRect();
  const auto& lines = label->lines();
  const float lineHeight = label->lineHeight();
  // Empty text counts as one line, so the caret has a height and follows the alignment before
  // anything has been typed.
  const float total = lineHeight * static_cast<float>(std::max<std::size_t>(1, lines.size()));
  float lastWidth = lines.empty() ? 0 : lines.back().width;
  float x = area.x + (area.width - lastWidth) * ui::HorizontalFraction(label->alignment()) + lastWidth;
  // Goes from the top of the block to the top of its last line: three lines of 20 give a total of
  // 60, so it goes down by 40.
  float top = area.y + area.height - (area.height - total) * ui::VerticalFraction(label->alignment()) - (total - lineHeight);
  ScreenRect dst = ToScreen(engine::Rect{x + 1, top - lineHeight, 2, lineHeight});
  // The caret is two canvas units wide, which at scale 0.25 would be half a pixel; it is kept at
  // one pixel or more.
  Fill(ToFRect(dst.x, dst.y, std::max(1.0f, dst.w), dst.h), ToSdl(label->drawnColor()));
}

}  // namespace render
