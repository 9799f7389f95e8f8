/*
 * Strips the head and tail that two frames share, marks the bounds of whatever differs between
 * them, then alternates growing and joining until the areas settle. Areas are clipped to the
 * surface, and an empty list means nothing on it changed.
 */
#include "render/FrameDamage.h"

#include <cstdint>

namespace render {

namespace {

// Overlapping boxes count as near. The comparison is strict: at distance 32 a gap of 31 pixels is
// near, one of 32 is not.
bool Near(const PixelBox& a, const PixelBox& b, int distance) {
  return a.x0 - distance < b.x1 && b.x0 - distance < a.x1 && a.y0 - distance < b.y1 && b.y0 - distance < a.y1;
}

}  // namespace

std::vector<PixelBox> FrameDamage::Between(const std::vector<DrawnPiece>& before, const std::vector<DrawnPiece>& now, const PixelBox& surface) {
  // Most frames change a few pieces: the common head and tail need no table.
  std::size_t head = 0;
  while (head < before.size() && head < now.size() && before[head] == now[head]) ++head;
  // Bounded by what the head left, so no piece is counted twice: from [A] to [A, A] the head takes
  // one, the tail none, and one new piece remains.
  std::size_t tail = 0;
  while (tail < before.size() - head && tail < now.size() - head && before[before.size() - 1 - tail] == now[now.size() - 1 - tail]) ++tail;
  const std::size_t rows = before.size() - head - tail;
  const std::size_t columns = now.size() - head - tail;

  std::vector<PixelBox> areas;
  // A frame that changed throughout is drawn whole rather than compared piece by piece.
  if (rows * columns > kMostCompared) return {surface};
  auto mark = [&](const PixelBox& box) {
    const PixelBox inside = box.Intersection(surface);
    if (!inside.Empty()) areas.push_back(inside);
  };
  // Longest common subsequence of the middles; what it leaves out changed.
  std::vector<std::uint16_t> length((rows + 1) * (columns + 1), 0);
  // at(i, j) is the longest match between the pieces from i and from j on; the extra last row and
  // column stay 0. The limit above keeps the shorter side to 1024, so 16 bits are enough.
  auto at = [&](std::size_t i, std::size_t j) -> std::uint16_t& { return length[i * (columns + 1) + j]; };
  for (std::size_t i = rows; i-- > 0;) {
    for (std::size_t j = columns; j-- > 0;) {
      at(i, j) = before[head + i] == now[head + j] ? static_cast<std::uint16_t>(at(i + 1, j + 1) + 1) : std::max(at(i + 1, j), at(i, j + 1));
    }
  }
  std::size_t i = 0, j = 0;
  // From A B to B C, dropping A keeps a match of 1 and dropping B keeps 0, so A is marked, B
  // matches and C is marked by the loops below.
  while (i < rows && j < columns) {
    if (before[head + i] == now[head + j]) {
      ++i, ++j;
    } else if (at(i + 1, j) >= at(i, j + 1)) {
      mark(before[head + i++].bounds);
    } else {
      mark(now[head + j++].bounds);
    }
  }
  for (; i < rows; ++i) mark(before[head + i].bounds);
  for (; j < columns; ++j) mark(now[head + j].bounds);
  if (areas.empty()) return areas;

  Join(areas);
  // Grow over the pieces that must not be cut, until none is.
  for (bool grew = true; grew;) {
    grew = false;
    for (PixelBox& area : areas) {
      for (const DrawnPiece& piece : now) {
        const PixelBox bounds = piece.bounds.Intersection(surface);
        if (piece.cutsExactly || !area.Intersects(bounds) || area.Contains(bounds)) continue;
        area = area.Union(bounds);
        grew = true;
      }
    }
    // A joined area may cut a piece that neither part did, so another round follows.
    if (grew) Join(areas);
  }
  return areas;
}

void FrameDamage::Join(std::vector<PixelBox>& areas) {
  // Starts over after each join, because the larger box may now be near one already passed.
  for (bool joined = true; joined;) {
    joined = false;
    for (std::size_t a = 0; a < areas.size() && !joined; ++a) {
      for (std::size_t b = a + 1; b < areas.size(); ++b) {
        if (!Near(areas[a], areas[b], kJoinDistance)) continue;
        areas[a] = areas[a].Union(areas[b]);
        areas.erase(areas.begin() + static_cast<std::ptrdiff_t>(b));
        joined = true;
        break;
      }
    }
  }
  if (areas.size() <= kMostAreas) return;
  PixelBox all;
  for (const PixelBox& area : areas) all = all.Union(area);
  areas.assign(1, all);
}

}  // namespace render
