/*
 * Awake claims the single start-up slot and runs the start-up steps in order, ending with the
 * scene load; OnDestroy releases the slot and resets the process flags.
 */
#include "GameStartup/GameStartup.h"

#include "Core/GameVersion.h"
#include "Core/StaticLinkingFields.h"
#include "FirebaseClient/FirebaseIntegration.h"
#include "Logger/Logger.h"
#include "engine/Application.h"
#include "engine/Runtime.h"

void GameStartup::Awake() {
  // A second copy removes itself before it touches any static state.
  if (instance_ != nullptr) {
    engine::Destroy(gameObject());
    return;
  }
  runtime().scenes().KeepAcrossLoads(gameObject());
  instance_ = this;

  const std::string& versionText = engine::Application::version();
  GameVersion version = GameVersion::Undefined;
  if (GameVersion::TryParseGameVersion(versionText, version)) {
    StaticLinkingFields::gameVersion = version;
    Logger::LogInfo("Starting with game version: " + version.ToString());
  } else {
    Logger::LogError("Game version was not parsed from: " + versionText);
  }

  isClient_ = true;

  // The name is static and set first, so it is in place when the component is added.
  FirebaseIntegration::authSceneName = authSceneName;
  gameObject().AddComponent<FirebaseIntegration>();
  runtime().scenes().LoadScene(authSceneName);
}

void GameStartup::OnDestroy() {
  // A duplicate destroyed by Awake also ends here and must leave the live object's state alone.
  if (instance_ != this) return;
  isServer_ = false;
  isClient_ = false;
  instance_ = nullptr;
}
