/*
 * Finds its label if none is set and writes the mode's name once, in Awake; a mode set later does
 * not reach the label.
 */
#include "FirebaseClient/GameModeText.h"

void GameModeText::Awake() {
  if (!gameModeText) gameModeText = gameObject().GetComponentInChildren<ui::Text>(true);
  if (gameModeText) gameModeText->SetText(GetDisplayName(tableGameMode));
}
