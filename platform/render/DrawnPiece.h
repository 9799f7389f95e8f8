#pragma once

#include <algorithm>
#include <cstdint>

namespace render {

// A rectangle of surface pixels, [x0, x1) x [y0, y1).
struct PixelBox {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;

  bool Empty() const { return x1 <= x0 || y1 <= y0; }
  long long Area() const { return Empty() ? 0 : static_cast<long long>(x1 - x0) * (y1 - y0); }
  bool Intersects(const PixelBox& o) const { return !Empty() && !o.Empty() && x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
  bool Contains(const PixelBox& o) const { return o.Empty() || (x0 <= o.x0 && y0 <= o.y0 && o.x1 <= x1 && o.y1 <= y1); }
  PixelBox Intersection(const PixelBox& o) const { return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)}; }
  PixelBox Union(const PixelBox& o) const {
    if (Empty()) return o;
    if (o.Empty()) return *this;
    return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
  }
  friend bool operator==(const PixelBox&, const PixelBox&) = default;
};

// One thing a frame draws (a copy, a filled shape): the pixels it may touch and a digest of
// everything that decides what it puts there, given what lies under it. `cutsExactly` is false
// for pieces SDL draws differently when a clip cuts them (rotated copies, shapes, scaled copies
// it samples): a redrawn area never cuts those.
struct DrawnPiece {
  PixelBox bounds;
  std::uint64_t key = 0;
  bool cutsExactly = true;
  friend bool operator==(const DrawnPiece&, const DrawnPiece&) = default;
};

}  // namespace render
