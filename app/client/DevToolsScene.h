#pragma once

#include "ClientScenes.h"
#include "engine/SceneManager.h"

// The developer tools' scene (a development build only, SEKA_DEV_TOOLS): the cards tester, the
// connection buttons of a network manager that starts nothing by itself (server and client on
// an in-process network), and the table server's debug label and stop button. The release
// client is built with the stand-in that has none of it.
class DevToolsScene {
 public:
  static constexpr const char* kName = "DevTools";

  // Whether this client was built with the developer tools.
  static bool Available();
  // Registers the scene when available.
  static void Register(engine::SceneManager& scenes, const ClientScenes::Settings& settings);
};
