/*
 * Assembles the server's network object. Build puts the tables manager, the authenticator and the
 * network manager on one root object, wires them to each other and to the backend handles, and
 * copies the operator's limits into them. TransportSettings turns the certificate options into TLS
 * settings once, and the transport factory reuses that result. The options and games pointers must
 * be set, as Build dereferences both.
 */
#include "ServerNetworkScene.h"

#include <filesystem>

#include "Networking/FirebaseAuthenticator.h"
#include "Networking/TablesManager.h"
#include "Networking/TablesNetworkManager.h"
#include "engine/Scene.h"
#include "net/tls/TlsServerTransport.h"

namespace {

net::TlsServerSettings TransportSettings(const ServerOptions& options) {
  net::TlsServerSettings settings;
  settings.commonName = "seka-server " + options.serverId;
  settings.readBytesPerPoll = static_cast<std::size_t>(options.limits.readBytesPerFrame);
  settings.readMessagesPerPoll = static_cast<std::size_t>(options.limits.readMessagesPerFrame);
  if (options.certificateFile.empty()) return settings;  // generated in memory
  std::error_code ignored;
  // The error_code overload keeps exists from throwing; a path that cannot be examined counts as
  // missing.
  if (std::filesystem::exists(options.certificateFile, ignored) && std::filesystem::exists(options.privateKeyFile, ignored)) {
    settings.certificateFile = options.certificateFile;
    settings.privateKeyFile = options.privateKeyFile;
  } else {
    // First start: the generated pair is kept, so a restarted server keeps its fingerprint.
    settings.generatedCertificateOutput = options.certificateFile;
    settings.generatedPrivateKeyOutput = options.privateKeyFile;
  }
  return settings;
}

}  // namespace

void ServerNetworkScene::Build(engine::Scene& scene, const Settings& settings) {
  const ServerOptions& options = *settings.options;
  engine::GameObject& root = scene.CreateRoot("NetworkManager");
  auto& tables = root.AddComponent<TablesManager>();
  tables.SetBackendWrites(settings.writes);
  auto& authenticator = root.AddComponent<FirebaseAuthenticator>();
  authenticator.serviceBackend = settings.serviceBackend;
  authenticator.tablesManager = &tables;
  authenticator.maxConnectionsPerUser = options.limits.connectionsPerUser;
  auto& manager = root.AddComponent<TablesNetworkManager>();
  manager.role = TablesNetworkManager::Role::Server;
  manager.tablesManager = &tables;
  manager.authenticator = &authenticator;
  manager.serverBindAddress = options.listenAddress;
  manager.port = static_cast<std::uint16_t>(options.port);
  // The fraction is cut off, so 59.9 becomes 59; Parse requires at least 1, so the result is never
  // 0.
  manager.serverTickRate = static_cast<int>(options.tickRate);
  manager.authenticationTimeout = options.limits.authenticationTimeout;
  manager.readyTimeout = options.limits.readyTimeout;
  const net::TlsServerSettings transport = TransportSettings(options);
  // Captures a copy, so the factory stays usable after Build returns and its local is gone.
  manager.serverTransportFactory = [transport] { return std::make_unique<net::TlsServerTransport>(transport); };
  for (const auto& [mode, game] : settings.games->all()) {
    // The table template goes to both managers: here under game mode and asset id, below under the
    // asset id alone.
    tables.RegisterTableTemplate(mode, game.tableAssetId, game.tableTemplate);
    manager.RegisterTemplate(game.tableAssetId, game.tableTemplate);
    for (const auto& [assetId, objectTemplate] : game.otherTemplates) manager.RegisterTemplate(assetId, objectTemplate);
  }
}
