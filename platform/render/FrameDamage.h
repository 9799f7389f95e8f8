#pragma once

#include <vector>

#include "render/DrawnPiece.h"

namespace render {

// Which areas of a retained frame to draw again, from the pieces the last frame drew and the
// pieces the next one draws, in drawing order. A pixel outside every area is covered by the
// same pieces in the same order in both frames, so it keeps its value: the pieces matched by a
// longest common subsequence are the same, and every unmatched piece, old or new, marks its
// bounds. Areas close to each other are joined (one pass over what lies under two near
// rectangles costs less than two), and an area grows over the whole of any piece it would
// otherwise cut that does not cut exactly.
class FrameDamage {
 public:
  static constexpr int kJoinDistance = 32;  // pixels between areas that are drawn as one
  static constexpr std::size_t kMostAreas = 8;
  static constexpr std::size_t kMostCompared = std::size_t{1} << 20;  // changed pieces before x after

  static std::vector<PixelBox> Between(const std::vector<DrawnPiece>& before, const std::vector<DrawnPiece>& now, const PixelBox& surface);

 private:
  static void Join(std::vector<PixelBox>& areas);
};

}  // namespace render
