#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/Asset.h"
#include "engine/Math.h"

namespace ui {

// Widths of a sprite's edges, in pixels, that keep their size when a sliced image stretches.
struct SpriteBorder {
  float left = 0;
  float bottom = 0;
  float right = 0;
  float top = 0;

  bool IsEmpty() const { return left <= 0 && bottom <= 0 && right <= 0 && top <= 0; }
  friend bool operator==(const SpriteBorder&, const SpriteBorder&) = default;
};

// A picture: RGBA pixels (8 bits a channel, straight alpha, rows top to bottom). Immutable once
// made, so a renderer may cache what it builds from it for as long as the sprite lives.
class Sprite final : public engine::Asset {
 public:
  Sprite(std::string name, int width, int height, std::vector<std::uint8_t> rgba, SpriteBorder border = {})
      : engine::Asset(std::move(name)), width_(width), height_(height), rgba_(std::move(rgba)), border_(border) {}

  int width() const { return width_; }
  int height() const { return height_; }
  // The sprite's rectangle in pixels.
  engine::Rect rect() const { return engine::Rect{0, 0, static_cast<float>(width_), static_cast<float>(height_)}; }
  const std::vector<std::uint8_t>& pixels() const { return rgba_; }
  // Edges kept unstretched by sliced images (all zero: the sprite stretches as a whole).
  SpriteBorder border() const { return border_; }

 private:
  int width_;
  int height_;
  std::vector<std::uint8_t> rgba_;
  SpriteBorder border_;
};

}  // namespace ui
