/*
 * Keeps a deck as a bit mask plus a count, both set from one starting mask. Each successful draw
 * clears one bit and lowers the count by one, so the two stay equal.
 */
#include "Core/CardsDeck.h"

#include <bit>
#include <string>

#include "engine/Log.h"
#include "engine/Random.h"

namespace {

constexpr std::uint64_t Small21Cards = 0xF00F807C03E41ull;
constexpr std::uint64_t Medium36Cards = 0xFF0FF87FC3FE1ull;
constexpr std::uint64_t Full52Cards = 0xFFFFFFFFFFFFFull;

constexpr std::uint64_t InitialCards(DeckSizeEnum size) noexcept {
  if (size == DeckSizeEnum::Small21) return Small21Cards;
  if (size == DeckSizeEnum::Medium36) return Medium36Cards;
  return Full52Cards;
}

static_assert(std::popcount(Small21Cards) == 21);
static_assert(std::popcount(Medium36Cards) == 36);
static_assert(std::popcount(Full52Cards) == CardsDeck::length);

}  // namespace

CardsDeck::CardsDeck(DeckSizeEnum size) noexcept
    : cards(InitialCards(size)), cardsCount(std::popcount(InitialCards(size))) {}

bool CardsDeck::Contains(CardsEnum card) const noexcept {
  const unsigned number = static_cast<unsigned>(card);
  // Must come before the shift: number 0 would wrap to a huge shift count, which is undefined.
  if (number < 1 || number > static_cast<unsigned>(length)) return false;
  return ((cards >> (number - 1)) & 1u) != 0;
}

CardsEnum CardsDeck::PullCard() {
  if (cardsCount == 0) return CardsEnum::None;

  const int drawn = engine::Random::Range(0, cardsCount);
  // The unsigned cast makes even a negative draw land in 0 to cardsCount - 1.
  unsigned k = static_cast<unsigned>(drawn) % static_cast<unsigned>(cardsCount);

  // Walk the set bits upward from bit 0: drop the lowest k of them; the lowest left is the k-th.
  std::uint64_t rest = cards;
  // Each step clears the lowest set bit. With cards 0b10110 and k = 1, rest becomes 0b10100, so
  // bit is 2 and card 3 is drawn.
  for (; k > 0; --k) rest &= rest - 1;
  const int bit = std::countr_zero(rest);

  // The one must be 64 bits wide, since bit can reach 51.
  cards &= ~(std::uint64_t{1} << bit);
  --cardsCount;
  return static_cast<CardsEnum>(bit + 1);
}

void CardsDeck::ListAll() const {
  std::string names;
  int found = 0;
  for (int bit = 0; bit < length; ++bit) {
    if (((cards >> bit) & 1u) == 0) continue;
    ++found;
    names += GetName(static_cast<CardsEnum>(bit + 1));
    names += '\n';
  }
  engine::Log::Info("Count: " + std::to_string(found) + "\n\n" + names);
}
