#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace render {

// A drawn frame read back from a renderer: RGBA, 8 bits a channel, rows top to bottom.
class FrameImage {
 public:
  FrameImage() = default;
  FrameImage(int width, int height, std::vector<std::uint8_t> rgba) : width_(width), height_(height), rgba_(std::move(rgba)) {}

  int width() const { return width_; }
  int height() const { return height_; }
  const std::vector<std::uint8_t>& rgba() const { return rgba_; }
  // The pixel at (x, y) from the top left; transparent black outside the image.
  std::array<std::uint8_t, 4> Pixel(int x, int y) const;

  // Writes the image as a PNG file; returns false (with the reason) on failure.
  bool WritePng(const std::string& path, std::string& error) const;

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint8_t> rgba_;
};

}  // namespace render
