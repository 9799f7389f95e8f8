#pragma once

#include <memory>

#include "content/Raster.h"
#include "content/SuitShape.h"
#include "ui/Sprite.h"

namespace content {

// Paints the card pictures: the 52 faces, the empty slot (card 0) and the back.
class CardPainter {
 public:
  static constexpr int kWidth = 140;
  static constexpr int kHeight = 196;

  CardPainter();

  // Rank 0 is the ace, 1 the two ... 12 the king. The seven of spades carries the joker's star.
  std::unique_ptr<ui::Sprite> Face(Suit suit, int rank, std::string name) const;
  std::unique_ptr<ui::Sprite> Empty(std::string name) const;
  std::unique_ptr<ui::Sprite> Back(std::string name) const;

 private:
  Raster blank_;  // the paper every face starts from
  Mask pips_[4];
  Mask cornerPips_[4];
  Mask acePips_[4];
  Mask facePips_[4];
};

}  // namespace content
