#pragma once

#include "Core/CardsEnum.h"
#include "Core/DeckSizeEnum.h"
#include "engine/Component.h"
#include "engine/Event.h"

// A developer tool: T logs the hand value of card1..card3 as a bare number; R deals three
// cards from a fresh deck of deckSize into them (both in one frame: the old hand is valued
// first). onHandChanged tells a development scene's labels after a deal.
class CardsTester : public engine::Component {
 public:
  // Scene settings (a deal overwrites the cards).
  DeckSizeEnum deckSize = DeckSizeEnum::Medium36;
  CardsEnum card1 = CardsEnum::None;
  CardsEnum card2 = CardsEnum::None;
  CardsEnum card3 = CardsEnum::None;

  engine::Event<> onHandChanged;

  // What T and R do.
  int ValueHand() const;
  void Deal();

 protected:
  void Update() override;
};
