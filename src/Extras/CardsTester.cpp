/*
 * Values or deals a three-card hand on a key press, with both actions sharing the same three card
 * fields.
 */
#include "Extras/CardsTester.h"

#include <string>

#include "Core/CardsDeck.h"
#include "Core/PokerHandValueEvaluator.h"
#include "engine/Input.h"
#include "engine/Log.h"

int CardsTester::ValueHand() const {
  const int value = PokerHandValueEvaluator::EvaluateHandValue(card1, card2, card3);
  engine::Log::Info(std::to_string(value));
  return value;
}

void CardsTester::Deal() {
  CardsDeck deck(deckSize);
  card1 = deck.PullCard();
  card2 = deck.PullCard();
  card3 = deck.PullCard();
  // Raised after the third pull, so a listener never reads a half-replaced hand.
  onHandChanged.Raise();
}

void CardsTester::Update() {
  if (engine::Input::GetKeyDown('t')) ValueHand();
  if (engine::Input::GetKeyDown('r')) Deal();
}
