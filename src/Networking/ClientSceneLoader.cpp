/*
 * Loads the table scene of a game mode on top of the scenes already open and removes it again. The
 * active scene name is the shared state: a load sets it, an unload clears it, and a finished load
 * compares itself with it to learn whether its scene is still wanted.
 */
#include "Networking/ClientSceneLoader.h"

#include "engine/Log.h"
#include "engine/Ref.h"
#include "engine/Runtime.h"
#include "net/NetworkClient.h"

void ClientSceneLoader::LoadScene(TableGameMode gameMode) {
  switch (gameMode) {
    case TableGameMode::Poker21:
      LoadScene(poker21SceneName);
      return;
    case TableGameMode::Poker36:
      LoadScene(poker36SceneName);
      return;
    default:
      engine::Log::Error("Unknown game mode: " + ToString(gameMode) + ". Disconnecting...");
      DisconnectClient();
  }
}

void ClientSceneLoader::LoadScene(const std::string& sceneName) {
  activeSceneName_ = sceneName;
  sceneLoadingOperation_ = runtime().scenes().LoadSceneAsync(sceneName, engine::LoadSceneMode::Additive);
  if (!sceneLoadingOperation_) return;  // not registered: the scene manager has logged it
  // The loader may be gone by the time the load completes; the stale scene is unloaded then.
  engine::Ref<ClientSceneLoader> self(this);
  sceneLoadingOperation_->OnCompleted([self, sceneName](engine::SceneOperation& operation) {
    engine::Log::Info("Scene " + sceneName + " loaded");
    // The load is stale if the client disconnected, the loader was destroyed, or another scene was
    // requested or this one unloaded meanwhile.
    if (!IsClientConnected() || !self || self->activeSceneName_ != sceneName) {
      engine::Log::Info("Unloading scene " + sceneName);
      // The runtime is reached through Current() because the loader may no longer exist here.
      engine::Runtime::Current().scenes().UnloadSceneAsync(sceneName);
      return;
    }
    engine::Log::Info("Activating scene " + sceneName);
    operation.SetAllowSceneActivation(true);
    self->onSceneLoaded.Raise();
  });
}

void ClientSceneLoader::UnloadActiveScene() {
  if (!activeSceneName_ || activeSceneName_->empty()) return;
  runtime().scenes().UnloadSceneAsync(*activeSceneName_);
  // Clearing the name makes a repeated call, such as the one from OnDestroy, do nothing, and marks
  // a load still running as stale.
  activeSceneName_.reset();
}

void ClientSceneLoader::OnDestroy() { UnloadActiveScene(); }

bool ClientSceneLoader::IsClientConnected() {
  // Having no active client counts as not connected.
  const net::NetworkClient* client = net::NetworkClient::Active();
  return client != nullptr && client->isConnected();
}

void ClientSceneLoader::DisconnectClient() {
  if (net::NetworkClient* client = net::NetworkClient::Active()) client->Disconnect();
}
