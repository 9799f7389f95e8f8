#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Core/CardsEnum.h"
#include "Core/ScriptableObjectSingleton.h"
#include "engine/Ref.h"
#include "ui/Sprite.h"

// The card pictures: `cards` indexed by the card number (entry 0 for None, 1 to 52 for the
// cards, 53 entries) and the back. Card bytes come from the network, so a number past the
// list gives the back rather than a read outside it.
class CardsScriptableObjectSingleton final : public ScriptableObjectSingleton<CardsScriptableObjectSingleton> {
 public:
  static constexpr std::string_view kTypeName = "CardsScriptableObjectSingleton";

  explicit CardsScriptableObjectSingleton(std::string name = std::string(kTypeName)) : ScriptableObjectSingleton(std::move(name)) {}

  engine::Ref<ui::Sprite> cardReverse;
  std::vector<engine::Ref<ui::Sprite>> cards;

  ui::Sprite* GetCardReverse() const { return cardReverse.get(); }
  // cards at the card's number; the back for a number outside the list.
  ui::Sprite* GetCardSprite(CardsEnum card) const;
};
