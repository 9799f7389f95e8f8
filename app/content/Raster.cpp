/*
 * Keeps a picture as floats with colour already multiplied by alpha, which makes layering a plain
 * weighted sum. Painting calls, whether for shapes or stamped masks, end in a per-pixel blend that
 * ignores pixels outside the picture. Conversion to a sprite divides alpha out again and rounds to
 * bytes, leaving the raster unchanged.
 */
#include "content/Raster.h"

namespace content {

// Sizes below 1 become 1, so the buffer is never empty. The buffer size uses the corrected
// members, which relies on their being declared before it.
Raster::Raster(int width, int height, Rgba fill)
    : width_(std::max(1, width)), height_(std::max(1, height)), rgba_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4) {
  for (std::size_t i = 0; i < rgba_.size(); i += 4) {
    rgba_[i] = fill.r * fill.a;
    rgba_[i + 1] = fill.g * fill.a;
    rgba_[i + 2] = fill.b * fill.a;
    rgba_[i + 3] = fill.a;
  }
}

void Raster::Blend(int x, int y, Rgba color, float coverage) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  float alpha = std::clamp(color.a * coverage, 0.0f, 1.0f);
  if (alpha <= 0) return;
  float* p = &rgba_[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)) * 4];
  // Half-transparent colour at half coverage gives alpha 0.25, so 0.75 of the old pixel stays.
  float keep = 1 - alpha;
  p[0] = color.r * alpha + p[0] * keep;
  p[1] = color.g * alpha + p[1] * keep;
  p[2] = color.b * alpha + p[2] * keep;
  p[3] = alpha + p[3] * keep;
}

// Replaces the pixel, alpha included, where Blend would mix with it.
void Raster::Set(int x, int y, Rgba color) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  float* p = &rgba_[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)) * 4];
  p[0] = color.r * color.a;
  p[1] = color.g * color.a;
  p[2] = color.b * color.a;
  p[3] = color.a;
}

void Raster::Stamp(const Mask& mask, int x, int y, Rgba color, bool flipped) {
  for (int row = 0; row < mask.height; ++row) {
    // Reversing rows and columns together gives a half turn, not a mirror image.
    int sourceRow = flipped ? mask.height - 1 - row : row;
    for (int column = 0; column < mask.width; ++column) {
      int sourceColumn = flipped ? mask.width - 1 - column : column;
      float coverage = mask.coverage[static_cast<std::size_t>(sourceRow) * static_cast<std::size_t>(mask.width) + static_cast<std::size_t>(sourceColumn)];
      if (coverage > 0) Blend(x + column, y + row, color, coverage);
    }
  }
}

std::unique_ptr<ui::Sprite> Raster::ToSprite(std::string name, ui::SpriteBorder border) const {
  std::vector<std::uint8_t> bytes(rgba_.size());
  auto byte = [](float value) { return static_cast<std::uint8_t>(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f); };
  for (std::size_t i = 0; i < rgba_.size(); i += 4) {
    float alpha = rgba_[i + 3];
    // A fully transparent pixel has no colour to recover; using 0 avoids dividing by zero.
    float unpremultiply = alpha > 0 ? 1 / alpha : 0;
    bytes[i] = byte(rgba_[i] * unpremultiply);
    bytes[i + 1] = byte(rgba_[i + 1] * unpremultiply);
    bytes[i + 2] = byte(rgba_[i + 2] * unpremultiply);
    bytes[i + 3] = byte(alpha);
  }
  return std::make_unique<ui::Sprite>(std::move(name), width_, height_, std::move(bytes), border);
}

}  // namespace content
