#pragma once

#include <memory>
#include <string>

#include "HostedGames.h"
#include "ServerOptions.h"

namespace backend {
class Backend;
}
namespace engine {
class Scene;
}
class TableBackendWrites;

// The table server's network scene: one object with the tables manager, the authenticator (with
// the service backend) and the network manager in its server role, on a TLS transport with the
// configured or generated certificate, and every template of the hosted games.
class ServerNetworkScene {
 public:
  static constexpr const char* kName = "TableServer";

  struct Settings {
    const ServerOptions* options = nullptr;
    const HostedGames* games = nullptr;
    std::shared_ptr<backend::Backend> serviceBackend;
    std::shared_ptr<TableBackendWrites> writes;
  };

  static void Build(engine::Scene& scene, const Settings& settings);
};
