/*
 * Uses the card's numeric value as an index into cards, with the reverse picture for values past
 * the end.
 */
#include "Core/CardsScriptableObjectSingleton.h"

ui::Sprite* CardsScriptableObjectSingleton::GetCardSprite(CardsEnum card) const {
  auto index = static_cast<std::size_t>(card);
  if (index >= cards.size()) return GetCardReverse();
  return cards[index].get();
}
