#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "content/Rgba.h"
#include "ui/Sprite.h"

namespace content {

// Coverage of a shape, one value in [0, 1] per pixel; stamped into rasters in any colour.
struct Mask {
  int width = 0;
  int height = 0;
  std::vector<float> coverage;
};

// An RGBA picture being painted. Shapes are given as signed distance functions of the pixel
// centre (in pixels, y down); the edge is anti-aliased over one pixel.
class Raster {
 public:
  Raster(int width, int height, Rgba fill = Rgba{0, 0, 0, 0});

  int width() const { return width_; }
  int height() const { return height_; }

  // Paints colour over the pixel with this coverage (source-over).
  void Blend(int x, int y, Rgba color, float coverage);

  // Fills the shape within the box [x0, x1) x [y0, y1) with a colour or a paint function of
  // the pixel centre.
  template <class Distance>
  void Fill(float x0, float y0, float x1, float y1, Rgba color, Distance distance) {
    Paint(x0, y0, x1, y1, distance, [color](float, float) { return color; });
  }
  template <class Distance, class Shader>
  void Paint(float x0, float y0, float x1, float y1, Distance distance, Shader shader) {
    int left = std::max(0, static_cast<int>(std::floor(x0)) - 1), top = std::max(0, static_cast<int>(std::floor(y0)) - 1);
    int right = std::min(width_, static_cast<int>(std::ceil(x1)) + 1), bottom = std::min(height_, static_cast<int>(std::ceil(y1)) + 1);
    for (int y = top; y < bottom; ++y) {
      float py = static_cast<float>(y) + 0.5f;
      for (int x = left; x < right; ++x) {
        float px = static_cast<float>(x) + 0.5f;
        float coverage = Coverage(distance(px, py));
        if (coverage > 0) Blend(x, y, shader(px, py), coverage);
      }
    }
  }
  template <class Distance>
  void FillAll(Rgba color, Distance distance) {
    Fill(0, 0, static_cast<float>(width_), static_cast<float>(height_), color, distance);
  }

  // Sets every pixel to what `pixel` gives for its centre (for pictures painted in one pass).
  template <class Pixel>
  void Compose(Pixel pixel) {
    for (int y = 0; y < height_; ++y) {
      for (int x = 0; x < width_; ++x) Set(x, y, pixel(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f));
    }
  }
  void Set(int x, int y, Rgba color);
  // Coverage of a pixel by a shape at this signed distance.
  static float Coverage(float distance) { return std::clamp(0.5f - distance, 0.0f, 1.0f); }

  // Stamps a mask with its top left at (x, y); flipped turns it upside down.
  void Stamp(const Mask& mask, int x, int y, Rgba color, bool flipped = false);

  std::unique_ptr<ui::Sprite> ToSprite(std::string name, ui::SpriteBorder border = {}) const;

  // Makes a mask of a shape within a box of this size.
  template <class Distance>
  static Mask MakeMask(int width, int height, Distance distance) {
    Mask mask{width, height, std::vector<float>(static_cast<std::size_t>(width) * static_cast<std::size_t>(height))};
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        float coverage = Coverage(distance(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f));
        mask.coverage[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] = coverage;
      }
    }
    return mask;
  }

 private:
  int width_;
  int height_;
  std::vector<float> rgba_;  // premultiplied while painting
};

}  // namespace content
