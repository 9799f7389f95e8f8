#include "Client/Poker/PokerChipGUI.h"

#include <string>

void PokerChipGUI::Show(int value) {
  if (valueText) valueText->SetText(std::to_string(value));
  if (!gameObject().activeSelf()) gameObject().SetActive(true);
}

void PokerChipGUI::Hide() { gameObject().SetActive(false); }
