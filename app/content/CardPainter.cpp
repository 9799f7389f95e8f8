/*
 * Paints card sprites from shapes and suit masks. The constructor prepares what the faces share, a
 * blank card and each suit's mask in four sizes; Face copies the blank and adds corner indices,
 * then an ace, pips or a court panel according to the rank. Masks carry no colour of their own, so
 * the suit's ink is given when they are stamped. Empty and Back start from new rasters and do not
 * use the prepared parts.
 */
#include "content/CardPainter.h"

#include <string>
#include <utility>
#include <vector>

#include "content/Raster.h"
#include "content/Sdf.h"
#include "content/StrokeFont.h"

namespace content {

namespace {

constexpr float W = CardPainter::kWidth;
constexpr float H = CardPainter::kHeight;
constexpr int kPip = 30;
constexpr int kCornerPip = 18;
constexpr int kAcePip = 70;
constexpr int kFacePip = 24;

// Ranks run from 0 for the ace to 12 for the king, so a number card's rank is one less than its
// value. The index is not checked, so callers must stay within that range.
const char32_t* RankLabel(int rank) {
  static const char32_t* labels[13] = {U"Т", U"2", U"3", U"4", U"5", U"6", U"7", U"8", U"9", U"10", U"В", U"Д", U"К"};
  return labels[rank];
}

// Pip centres as fractions of the pip area; those in the lower half are drawn upside down.
std::vector<std::pair<float, float>> PipLayout(int pips) {
  // Takes the number of pips, not the rank. The ace never comes here, and the default case is the
  // ten.
  const float third = 1.0f / 3, sixth = 1.0f / 6;
  switch (pips) {
    case 2: return {{0.5f, 0}, {0.5f, 1}};
    case 3: return {{0.5f, 0}, {0.5f, 0.5f}, {0.5f, 1}};
    case 4: return {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    case 5: return {{0, 0}, {1, 0}, {0.5f, 0.5f}, {0, 1}, {1, 1}};
    case 6: return {{0, 0}, {1, 0}, {0, 0.5f}, {1, 0.5f}, {0, 1}, {1, 1}};
    case 7: return {{0, 0}, {1, 0}, {0.5f, 0.25f}, {0, 0.5f}, {1, 0.5f}, {0, 1}, {1, 1}};
    case 8: return {{0, 0}, {1, 0}, {0.5f, 0.25f}, {0, 0.5f}, {1, 0.5f}, {0.5f, 0.75f}, {0, 1}, {1, 1}};
    case 9: return {{0, 0}, {1, 0}, {0, third}, {1, third}, {0.5f, 0.5f}, {0, 2 * third}, {1, 2 * third}, {0, 1}, {1, 1}};
    default: return {{0, 0}, {1, 0}, {0.5f, sixth}, {0, third}, {1, third}, {0, 2 * third}, {1, 2 * third}, {0.5f, 5 * sixth}, {0, 1}, {1, 1}};
  }
}

// The paper is inset two pixels further than the grey shape beneath, which leaves a thin grey rim.
// Its corner radius is smaller by the same two pixels, so the rim keeps its width around the
// corners.
void PaintBlank(Raster& card, Rgba paper) {
  card.FillAll(Rgba::Hex(0x9A9A9A), [](float x, float y) { return Sdf::RoundedBox(x, y, W / 2, H / 2, W / 2 - 0.5f, H / 2 - 0.5f, 12); });
  card.FillAll(paper, [](float x, float y) { return Sdf::RoundedBox(x, y, W / 2, H / 2, W / 2 - 2.5f, H / 2 - 2.5f, 10); });
}

// Draws a text with its top left at (left, top); upside down mirrors it through the centre.
void PaintLabel(Raster& card, std::u32string_view text, float left, float top, float height, Rgba color, bool upsideDown) {
  float width = StrokeFont::TextWidth(text, height);
  // Only the label's rectangle is filled. When upside down, the rectangle is turned about the
  // card's centre and each sample is turned back before the font is asked: with left = 10 the
  // right edge lies at W - 10, which maps to 10 again.
  card.Fill(upsideDown ? W - left - width : left, upsideDown ? H - top - height : top, upsideDown ? W - left : left + width,
            upsideDown ? H - top : top + height, color, [=](float x, float y) {
              if (upsideDown) x = W - x, y = H - y;
              return StrokeFont::Text(text, x, y, left, top, height, 1.0f);
            });
}

}  // namespace

// The masks are indexed by the suit's numeric value, so the four suits must be numbered 0 to 3.
CardPainter::CardPainter() : blank_(kWidth, kHeight) {
  PaintBlank(blank_, Rgba::Hex(0xFBFAF5));
  for (int s = 0; s < 4; ++s) {
    pips_[s] = SuitShape::MakeMask(static_cast<Suit>(s), kPip);
    cornerPips_[s] = SuitShape::MakeMask(static_cast<Suit>(s), kCornerPip);
    acePips_[s] = SuitShape::MakeMask(static_cast<Suit>(s), kAcePip);
    facePips_[s] = SuitShape::MakeMask(static_cast<Suit>(s), kFacePip);
  }
}

std::unique_ptr<ui::Sprite> CardPainter::Face(Suit suit, int rank, std::string name) const {
  // Works on a copy, which keeps the shared blank clean for the next face and lets the method be
  // const.
  Raster card = blank_;
  const Rgba ink = SuitShape::ColorOf(suit);
  const int s = static_cast<int>(suit);
  const std::u32string_view label = RankLabel(rank);

  // Corner indices, top left and (turned) bottom right.
  const float labelHeight = 24;
  // The two characters of "10" need more room, so that label starts nearer the edge.
  const float labelLeft = label.size() > 1 ? 6.0f : 10.0f;
  for (bool upsideDown : {false, true}) {
    PaintLabel(card, label, labelLeft, 9, labelHeight, ink, upsideDown);
    float pipX = 9, pipY = 38;
    // Stamp takes the top left corner, so the turned position subtracts the pip's size as well as
    // its margin.
    int x = upsideDown ? static_cast<int>(W - pipX - kCornerPip) : static_cast<int>(pipX);
    int y = upsideDown ? static_cast<int>(H - pipY - kCornerPip) : static_cast<int>(pipY);
    card.Stamp(cornerPips_[s], x, y, ink, upsideDown);
  }

  if (rank == 0) {
    card.Stamp(acePips_[s], static_cast<int>(W / 2 - kAcePip / 2.0f), static_cast<int>(H / 2 - kAcePip / 2.0f), ink);
  } else if (rank <= 9) {
    // Pip area: columns at 46 and 94, rows from 38 to 158 (pip centres).
    const float left = 46, right = 94, top = 40, bottom = 156;
    // Rank 6 asks for seven pips. Its third, at (0.5, 0.25), has its centre at x = 46 + 48 * 0.5 =
    // 70 and y = 40 + 116 * 0.25 = 69, so the 30 pixel mask is stamped at (55, 54). Pips at
    // exactly half height stay upright.
    for (auto [fx, fy] : PipLayout(rank + 1)) {
      float cx = left + (right - left) * fx, cy = top + (bottom - top) * fy;
      card.Stamp(pips_[s], static_cast<int>(cx - kPip / 2.0f), static_cast<int>(cy - kPip / 2.0f), ink, fy > 0.5f);
    }
  } else {
    // Court cards: a framed panel with the large letter and a pip above and below.
    const Rgba frame = ink.Shade(0.15f);
    // The panel painted next is three pixels smaller on each side, so this shape shows only as a
    // border.
    card.FillAll(frame, [](float x, float y) { return Sdf::RoundedBox(x, y, W / 2, H / 2, 42, 72, 8); });
    card.Paint(0, 0, W, H, [](float x, float y) { return Sdf::RoundedBox(x, y, W / 2, H / 2, 39, 69, 6); },
               [](float, float y) { return Rgba::Mix(Rgba::Hex(0xFFF3C4), Rgba::Hex(0xF2D27A), y / H); });
    const float letterHeight = 56;
    // Measures the letter first, because its width differs from rank to rank and the label is
    // placed by its left edge.
    PaintLabel(card, label, W / 2 - StrokeFont::TextWidth(label, letterHeight) / 2, H / 2 - letterHeight / 2, letterHeight, ink, false);
    card.Stamp(facePips_[s], static_cast<int>(W / 2 - kFacePip / 2.0f), 36, ink);
    card.Stamp(facePips_[s], static_cast<int>(W / 2 - kFacePip / 2.0f), static_cast<int>(H - 36 - kFacePip), ink, true);
  }

  // Rank 6 is the seven, so the star marks the seven of spades.
  if (suit == Suit::Spades && rank == 6) {
    // The joker of the game: a gold star in the upper right corner.
    const Rgba gold = Rgba::Hex(0xE0A800);
    card.Fill(W - 34, 6, W - 6, 34, gold, [](float x, float y) {
      float cx = W - 20, cy = 20;
      // The quarter turn makes the angle zero straight above the centre, so one point of the star
      // looks up. The cosine of five times the angle then gives five points: the radius swings
      // between 6 in the notches and 13 at the tips, within the 28 pixel square being filled.
      float angle = std::atan2(y - cy, x - cx) + 1.5708f;
      float spikes = std::cos(angle * 5) * 0.5f + 0.5f;
      return Sdf::Length(x - cx, y - cy) - (6 + 7 * spikes);
    });
  }
  return card.ToSprite(std::move(name));
}

std::unique_ptr<ui::Sprite> CardPainter::Empty(std::string name) const {
  Raster card(kWidth, kHeight);
  // Both layers are translucent white, so where the smaller one overlaps the larger the card is
  // more opaque than along its edge.
  card.FillAll(Rgba::Hex(0xFFFFFF, 0.55f), [](float x, float y) { return Sdf::RoundedBox(x, y, W / 2, H / 2, W / 2 - 0.5f, H / 2 - 0.5f, 12); });
  card.FillAll(Rgba::Hex(0xFFFFFF, 0.25f), [](float x, float y) { return Sdf::RoundedBox(x, y, W / 2, H / 2, W / 2 - 4, H / 2 - 4, 9); });
  return card.ToSprite(std::move(name));
}

std::unique_ptr<ui::Sprite> CardPainter::Back(std::string name) const {
  Raster card(kWidth, kHeight);
  PaintBlank(card, Rgba::Hex(0xFFFFFF));
  const Rgba deep = Rgba::Hex(0x7A1020), light = Rgba::Hex(0xB32638);
  card.Paint(0, 0, W, H, [](float x, float y) { return Sdf::RoundedBox(x, y, W / 2, H / 2, W / 2 - 9, H / 2 - 9, 7); },
             [=](float x, float y) {
               // A lattice of diamonds.
               float u = std::fmod(std::abs(x - W / 2 + y * 0.7f), 16.0f), v = std::fmod(std::abs(x - W / 2 - y * 0.7f), 16.0f);
               bool line = u < 2.2f || v < 2.2f;
               return line ? light : deep;
             });
  card.FillAll(Rgba::Hex(0xF4D27A), [](float x, float y) {
    float outer = Sdf::Rhombus(x, y, W / 2, H / 2, 30, 42);
    // Removing the smaller rhombus leaves a gold outline, through which the lattice still shows
    // until the solid rhombus below fills the middle.
    return Sdf::Subtract(outer, Sdf::Rhombus(x, y, W / 2, H / 2, 25, 36));
  });
  card.FillAll(Rgba::Hex(0xF4D27A), [](float x, float y) { return Sdf::Rhombus(x, y, W / 2, H / 2, 12, 17); });
  return card.ToSprite(std::move(name));
}

}  // namespace content
