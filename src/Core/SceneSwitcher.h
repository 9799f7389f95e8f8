#pragma once

#include <string>

#include "engine/Component.h"

// Loads one configured scene in place of the open scenes (at the next frame boundary).
class SceneSwitcher : public engine::Component {
 public:
  std::string sceneName;

  void SwitchScene();
};
