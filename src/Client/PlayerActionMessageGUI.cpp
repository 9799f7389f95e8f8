/*
 * Text and colour are set before the object is activated, and an empty reference is skipped.
 */
#include "Client/PlayerActionMessageGUI.h"

void PlayerActionMessageGUI::ShowMessage(std::string_view message, engine::Color color) {
  if (ui::Text* label = messageText.get()) {
    label->SetText(message);
    label->SetColor(color);
  }
  if (ui::Image* frame = frameImage.get()) frame->SetColor(color);
  gameObject().SetActive(true);
}
