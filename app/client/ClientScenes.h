#pragma once

#include <functional>
#include <memory>

#include "ClientGames.h"
#include "engine/SceneManager.h"
#include "net/Transport.h"

class ClientConnectionArgs;

namespace engine {
class Scene;
}

// The scenes of the client and their builders.
class ClientScenes {
 public:
  static constexpr const char* kStartupScene = "Startup";
  static constexpr const char* kSignInScene = "SignIn";  // SignInScene
  // Where a table connection runs: the network manager, the tables manager, the
  // authenticator and the table scene loader.
  static constexpr const char* kNetworkScene = "Network";
  // Where a signed-in player lands and where the client goes when its table connection ends
  // (MainScene: profile, lobby, history, version gate, disconnect popup).
  static constexpr const char* kOfflineScene = "MainScene";
  // The table scene of both game modes, loaded beside the network scene.
  static constexpr const char* kTableScene = "PokerClient";

  using TransportFactory = std::function<std::unique_ptr<net::ClientTransport>(const ClientConnectionArgs&)>;

  struct Settings {
    ClientGames games;
    // How a table connection is made; by default TLS pinned to the server's fingerprint.
    TransportFactory tableTransport = &PinnedTlsTransport;
  };

  static void Register(engine::SceneManager& scenes, Settings settings);
  static void BuildNetworkScene(engine::Scene& scene, const Settings& settings);
  static std::unique_ptr<net::ClientTransport> PinnedTlsTransport(const ClientConnectionArgs& args);
};
