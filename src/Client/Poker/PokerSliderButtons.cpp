/*
 * Steps the slider by twice the current blind: at blind 50, Decrement takes 400 to 300.
 */
#include "Client/Poker/PokerSliderButtons.h"

#include "Networking/Poker/PokerTableController.h"

void PokerSliderButtons::Move(int direction) {
  const PokerTableController* table = PokerTableController::ClientInstance();
  if (table == nullptr || !slider) return;
  slider->SetValue(slider->value() + static_cast<float>(direction) * 2.0f * static_cast<float>(table->Blind()));
}
