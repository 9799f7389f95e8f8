#pragma once

#include "engine/SceneManager.h"

// The scenes of the client and their builders.
class ClientScenes {
 public:
  static constexpr const char* kStartupScene = "Startup";
  static constexpr const char* kSignInScene = "SignIn";

  static void Register(engine::SceneManager& scenes);
};
