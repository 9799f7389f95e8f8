#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Core/TableGameMode.h"
#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/SceneManager.h"

// The network scene's loader of the table scene: loads the scene of the game mode that the
// server announced, beside the network scene, and raises onSceneLoaded once it is in place, so
// that the client declares itself ready only with the table scene present. A load that
// completes after the connection ended, or after another load or an unload replaced it, is
// unloaded at once and never announced.
class ClientSceneLoader : public engine::Component {
 public:
  // Scene settings: the table scene of each mode.
  std::string poker36SceneName = "PokerClient";
  std::string poker21SceneName = "PokerClient";
  // Raised when the table scene is in place; the network scene binds it to
  // TablesNetworkManager::ClientSceneLoaded.
  engine::Event<> onSceneLoaded;

  // Poker36 and Poker21 load their scene; any other mode logs an error and disconnects the client.
  void LoadScene(TableGameMode gameMode);
  // Loads the named table scene additively; it becomes the active one.
  void LoadScene(const std::string& sceneName);
  // Unloads the active table scene, if any, and forgets it.
  void UnloadActiveScene();

  // The table scene last asked for and not yet unloaded.
  const std::optional<std::string>& activeSceneName() const { return activeSceneName_; }
  const std::shared_ptr<engine::SceneOperation>& sceneLoadingOperation() const { return sceneLoadingOperation_; }

 protected:
  void OnDestroy() override;

 private:
  static void DisconnectClient();
  static bool IsClientConnected();

  std::optional<std::string> activeSceneName_;
  std::shared_ptr<engine::SceneOperation> sceneLoadingOperation_;
};
