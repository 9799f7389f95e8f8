/*
 * Writes the number, refits the label to its new length, then activates the chip if it is
 * inactive.
 */
#include "Client/Poker/PokerChipGUI.h"

#include <string>

#include "Client/Poker/ShrinkToFitText.h"

void PokerChipGUI::Show(int value) {
  if (valueText) {
    valueText->SetText(std::to_string(value));
    ShrinkToFitText::FitIfPresent(*valueText);
  }
  if (!gameObject().activeSelf()) gameObject().SetActive(true);
}

void PokerChipGUI::Hide() { gameObject().SetActive(false); }
