#pragma once

#include "engine/Component.h"
#include "engine/Ref.h"
#include "ui/InputField.h"

// Shows the application's version string in an input field (so it can be selected and copied).
class GameVersionText : public engine::Component {
 public:
  engine::Ref<ui::InputField> inputField;

 protected:
  void Awake() override;
};
