// Which areas a retained frame draws again: the pieces matched in order between the frames stay,
// every other piece marks its bounds, near areas are joined and pieces that must not be cut
// are taken in whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "render/FrameDamage.h"

namespace {

using render::DrawnPiece;
using render::FrameDamage;
using render::PixelBox;

// Feeds pairs of piece lists, the frame before and the frame now, to FrameDamage::Between and
// compares the pixel boxes it returns with boxes worked out by hand. Piece builds the input from a
// corner, a size and a key, and Areas runs the comparison on the 1000 by 600 surface and sorts the
// result. The tests go from single changes through pieces that may not be cut to many changes at
// once. No state is shared between them.
constexpr PixelBox kSurface{0, 0, 1000, 600};

// The box stores its far edges, not its size: Piece(400, 100, 50, 50, 3) spans 400 to 450 and 100
// to 150.
DrawnPiece Piece(int x, int y, int w, int h, std::uint64_t key, bool cutsExactly = true) { return {{x, y, x + w, y + h}, key, cutsExactly}; }

std::vector<PixelBox> Areas(const std::vector<DrawnPiece>& before, const std::vector<DrawnPiece>& now) {
  std::vector<PixelBox> areas = FrameDamage::Between(before, now, kSurface);
  // Sorted by top edge, then left edge, so the expected lists do not depend on the order in which
  // Between returns its boxes.
  std::sort(areas.begin(), areas.end(), [](const PixelBox& a, const PixelBox& b) { return a.y0 != b.y0 ? a.y0 < b.y0 : a.x0 < b.x0; });
  return areas;
}

TEST(FrameDamageTest, OnlyWhatChangedIsDrawnAgain) {
  const DrawnPiece backdrop = Piece(0, 0, 1000, 600, 1);
  const DrawnPiece a = Piece(100, 100, 50, 50, 2), b = Piece(400, 100, 50, 50, 3), c = Piece(700, 400, 50, 50, 4);
  struct Case {
    const char* what;
    std::vector<DrawnPiece> before, now;
    std::vector<PixelBox> areas;
  };
  const std::vector<DrawnPiece> frame{backdrop, a, b, c};
  // The moved piece keeps its key 4 yet counts as changed, because its box differs: 700..750 and
  // 710..760 join into 700..760. In the joined case the boxes end at row 150 and begin at row 160,
  // and that gap of 10 is bridged. The last case reaches 1030 by 640 and is cut to 1000 by 600.
  const Case cases[] = {
      {"nothing changed", frame, frame, {}},
      {"one piece looks different", frame, {backdrop, a, Piece(400, 100, 50, 50, 30), c}, {{400, 100, 450, 150}}},
      {"one piece moved a little", frame, {backdrop, a, b, Piece(710, 400, 50, 50, 4)}, {{700, 400, 760, 450}}},
      {"one piece moved far: both places", frame, {backdrop, Piece(100, 500, 50, 50, 2), b, c}, {{100, 100, 150, 150}, {100, 500, 150, 550}}},
      {"a piece shown in the middle", frame, {backdrop, a, Piece(600, 50, 20, 20, 9), b, c}, {{600, 50, 620, 70}}},
      {"a piece gone", frame, {backdrop, a, c}, {{400, 100, 450, 150}}},
      {"near areas become one", frame, {backdrop, a, Piece(400, 100, 50, 50, 30), Piece(400, 160, 50, 50, 31)},
       {{400, 100, 450, 210}, {700, 400, 750, 450}}},
      {"the area is cut to the surface", {backdrop}, {backdrop, Piece(980, 590, 50, 50, 6)}, {{980, 590, 1000, 600}}},
  };
  for (const Case& c : cases) EXPECT_EQ(Areas(c.before, c.now), c.areas) << c.what;

  // Two overlapping pieces drawn the other way round: where they overlap is drawn again.
  const DrawnPiece over = Piece(120, 120, 50, 50, 5);
  const std::vector<PixelBox> swapped = Areas({backdrop, a, over}, {backdrop, over, a});
  ASSERT_FALSE(swapped.empty());
  // Either of the two pieces may be the one left unmatched, and both of their boxes cover
  // 120..150, so the test asks for the overlap and not for an exact box.
  EXPECT_TRUE(swapped[0].Contains(PixelBox{120, 120, 150, 150}));
}

TEST(FrameDamageTest, PiecesThatMustNotBeCutAreTakenInWhole) {
  const DrawnPiece backdrop = Piece(0, 0, 1000, 600, 1);
  const DrawnPiece turned = Piece(130, 130, 100, 100, 7, false);
  const DrawnPiece beyond = Piece(200, 200, 100, 100, 8, false);  // reached only once the area has grown over `turned`
  const std::vector<DrawnPiece> before{backdrop, Piece(100, 100, 50, 50, 2), turned, beyond};
  const std::vector<DrawnPiece> now{backdrop, Piece(100, 100, 50, 50, 3), turned, beyond};
  // The changed piece marks 100..150, which touches `turned` and grows to 230; that now reaches
  // `beyond` at 200 and grows to 300. A single pass in the wrong order would miss the second step.
  EXPECT_EQ(Areas(before, now), (std::vector<PixelBox>{{100, 100, 300, 300}}));
  // A piece that cuts exactly is cut.
  const std::vector<DrawnPiece> plain{backdrop, Piece(100, 100, 50, 50, 3), Piece(130, 130, 100, 100, 7)};
  EXPECT_EQ(Areas({backdrop, Piece(100, 100, 50, 50, 2), Piece(130, 130, 100, 100, 7)}, plain),
            (std::vector<PixelBox>{{100, 100, 150, 150}}));
}

TEST(FrameDamageTest, ManyScatteredChangesAreOneArea) {
  std::vector<DrawnPiece> before, now;
  for (int i = 0; i < 12; ++i) {
    before.push_back(Piece(i * 80, (i % 2) * 400, 10, 10, static_cast<std::uint64_t>(i)));
    // Keys 0 to 11 become 100 to 111, so no piece matches although the boxes stay where they were.
    now.push_back(Piece(i * 80, (i % 2) * 400, 10, 10, static_cast<std::uint64_t>(100 + i)));
  }
  const std::vector<PixelBox> areas = Areas(before, now);
  ASSERT_EQ(areas.size(), 1u);
  // The last piece starts at 11 * 80 = 880 and is 10 wide, giving 890; odd pieces start at row
  // 400, giving 410.
  EXPECT_EQ(areas[0], (PixelBox{0, 0, 890, 410}));
}

}  // namespace
