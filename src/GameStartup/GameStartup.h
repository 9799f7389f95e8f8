#pragma once

#include <string>

#include "engine/Component.h"

// The first scene's component that starts the process: it makes itself the one start-up
// object kept across scene loads, records the running version, marks the process as a
// client, adds the backend connection to its own object and loads the sign-in scene.
class GameStartup : public engine::Component {
 public:
  // The start-up object; null before the first and after its destruction.
  static GameStartup* Instance() { return instance_; }
  // No start-up path of this class sets it; it stays false.
  static bool IsServer() { return isServer_; }
  static bool IsClient() { return isClient_; }

  std::string authSceneName;  // scene setting: the sign-in scene

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  static inline GameStartup* instance_ = nullptr;
  static inline bool isServer_ = false;
  static inline bool isClient_ = false;
};
