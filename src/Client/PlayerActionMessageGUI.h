#pragma once

#include <string_view>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Ref.h"
#include "ui/Image.h"
#include "ui/Text.h"

// The coloured bubble over a seat that names the action a player took.
class PlayerActionMessageGUI : public engine::Component {
 public:
  engine::Ref<ui::Image> frameImage;
  engine::Ref<ui::Text> messageText;

  bool IsShown() const { return gameObject().activeSelf(); }
  // The label shows the message; the label and the frame take the colour; the bubble shows.
  void ShowMessage(std::string_view message, engine::Color color);
  void HideMessage() { gameObject().SetActive(false); }
};
