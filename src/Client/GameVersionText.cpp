/*
 * Writes the version once, at Awake; without a field it does nothing.
 */
#include "Client/GameVersionText.h"

#include "engine/Application.h"

void GameVersionText::Awake() {
  if (ui::InputField* field = inputField.get()) field->SetText(engine::Application::version());
}
