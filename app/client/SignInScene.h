#pragma once

namespace engine {
class Scene;
}

// The sign-in scene: the game's title over the backdrop, a card with the registration and
// sign-in tabs, the request blocker and the error window, all driven by AccountScreen.
class SignInScene {
 public:
  static constexpr const char* kName = "SignIn";
  static void Build(engine::Scene& scene);
};
