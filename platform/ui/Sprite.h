#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/Asset.h"
#include "engine/Math.h"

namespace ui {

// A picture: RGBA pixels (8 bits a channel, straight alpha, rows top to bottom).
class Sprite final : public engine::Asset {
 public:
  Sprite(std::string name, int width, int height, std::vector<std::uint8_t> rgba)
      : engine::Asset(std::move(name)), width_(width), height_(height), rgba_(std::move(rgba)) {}

  int width() const { return width_; }
  int height() const { return height_; }
  // The sprite's rectangle in pixels.
  engine::Rect rect() const { return engine::Rect{0, 0, static_cast<float>(width_), static_cast<float>(height_)}; }
  const std::vector<std::uint8_t>& pixels() const { return rgba_; }

 private:
  int width_;
  int height_;
  std::vector<std::uint8_t> rgba_;
};

}  // namespace ui
