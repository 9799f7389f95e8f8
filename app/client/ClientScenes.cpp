/*
 * Registers the client's scenes by name and builds the one in which a table connection lives.
 * Register only stores builders; the network scene's builder later calls BuildNetworkScene, which
 * puts its components on one root object and wires them to each other by pointer. The settings
 * given to Register are shared by the builders that need them.
 */
#include "ClientScenes.h"

#include <chrono>

#include "DevToolsScene.h"
#include "MainScene.h"
#include "PokerClientScene.h"
#include "SignInScene.h"

#include "Core/ClientConnectionArgs.h"
#include "GameStartup/GameStartup.h"
#include "Networking/ClientSceneLoader.h"
#include "Networking/FirebaseAuthenticator.h"
#include "Networking/TablesManager.h"
#include "Networking/TablesNetworkManager.h"
#include "engine/Ref.h"
#include "engine/Scene.h"
#include "net/tls/TlsClientTransport.h"
#include "ui/Canvas.h"

std::unique_ptr<net::ClientTransport> ClientScenes::PinnedTlsTransport(const ClientConnectionArgs& args) {
  net::TlsClientSettings settings;
  // The fingerprint is taken from this connection's arguments, so the pin follows the table's
  // server record.
  settings.pinnedFingerprint = args.serverCertSha256;
  // A server that is down or behind a stale record is reported within seconds.
  settings.connectTimeout = std::chrono::seconds(5);
  return std::make_unique<net::TlsClientTransport>(std::move(settings));
}

void ClientScenes::BuildNetworkScene(engine::Scene& scene, const Settings& settings) {
  engine::GameObject& root = scene.CreateRoot("NetworkManager");
  auto& tables = root.AddComponent<TablesManager>();
  auto& loader = root.AddComponent<ClientSceneLoader>();
  // Both games are shown in one table scene, so the loader gets the same name twice.
  loader.poker36SceneName = kTableScene;
  loader.poker21SceneName = kTableScene;
  auto& authenticator = root.AddComponent<FirebaseAuthenticator>();
  authenticator.tablesManager = &tables;
  authenticator.clientSceneLoader = &loader;
  auto& manager = root.AddComponent<TablesNetworkManager>();
  manager.role = TablesNetworkManager::Role::Client;
  manager.clientOfflineSceneName = kOfflineScene;
  manager.tablesManager = &tables;
  manager.clientSceneLoader = &loader;
  manager.authenticator = &authenticator;
  manager.tableTransportFactory = settings.tableTransport;
  for (const auto& [assetId, objectTemplate] : settings.games.templates()) manager.RegisterTemplate(assetId, objectTemplate);
  // Passes the loader's signal on to the manager. The handler does not own the manager, so it
  // tests its Ref at each signal.
  loader.onSceneLoaded.Add([network = engine::Ref<TablesNetworkManager>(&manager)] {
    if (network) network->ClientSceneLoaded();
  });
}

void ClientScenes::Register(engine::SceneManager& scenes, Settings settings) {
  // The builders run after this call has returned, so they share ownership of the settings instead
  // of referring to the parameter.
  auto shared = std::make_shared<const Settings>(std::move(settings));
  scenes.Register(kStartupScene, [](engine::Scene& scene) {
    scene.CreateRoot("GameStartup").AddComponent<GameStartup>().authSceneName = kSignInScene;
  });
  scenes.Register(kSignInScene, &SignInScene::Build);
  scenes.Register(kNetworkScene, [shared](engine::Scene& scene) { BuildNetworkScene(scene, *shared); });
  scenes.Register(kOfflineScene, &MainScene::Build);
  DevToolsScene::Register(scenes, *shared);
  scenes.Register(kTableScene, &PokerClientScene::Build);
}
