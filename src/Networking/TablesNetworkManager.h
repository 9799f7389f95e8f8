#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/Ref.h"
#include "net/NetworkManager.h"
#include "net/Transport.h"

class ClientConnectionArgs;
class ClientSceneLoader;
class TablesManager;

// The system's network manager, a component of the network scene.
//
// Client process: at its first frame it connects to the table server named by
// ClientConnectionArgs::current (and pinned by its certificate fingerprint), lets the client
// declare itself ready only once the table scene is loaded (ClientSceneLoaded), and when the
// client stops it unloads the table scene and loads the offline scene.
//
// Server process (role Server): at its first frame it starts the server on its port; the
// server's callbacks go to the tables manager, and a lost connection's objects are left to the
// tables (they outlive the connection).
class TablesNetworkManager : public net::NetworkManager {
 public:
  // Manual (the developer tools' scene): starts nothing by itself.
  enum class Role { Client, Server, Manual };

  // The manager of the network scene; absent before its creation and after its destruction.
  static TablesNetworkManager* singleton() { return singleton_.get(); }

  // Scene settings.
  Role role = Role::Client;
  std::string clientOfflineSceneName;
  engine::Ref<TablesManager> tablesManager;
  engine::Ref<ClientSceneLoader> clientSceneLoader;
  // Client: makes the transport for one table connection; it must authenticate the server by
  // the arguments' certificate fingerprint.
  std::function<std::unique_ptr<net::ClientTransport>(const ClientConnectionArgs& args)> tableTransportFactory;

  // Bound to the scene loader's loaded event: declares the client ready when it is active and
  // not ready yet.
  void ClientSceneLoaded();

  // Client: the table connection this manager started has ended (it may have ended in the
  // frame it started).
  bool clientEnded() const { return clientEnded_; }
  // Client: why the table server could not be reached ("cannot connect to the table server at
  // IP:PORT: ERROR"); empty when the connection was made or was refused by the server itself.
  const std::string& connectFailure() const { return connectFailure_; }

 protected:
  void Awake() override;
  void Start() override;
  void OnApplicationQuit() override;
  void OnDestroy() override;

  void OnServerConnect(net::ClientConnection& connection) override;
  void OnServerDisconnect(net::ClientConnection& connection) override;
  void OnServerReady(net::ClientConnection& connection) override;
  void OnServerError(net::ClientConnection& connection, const std::string& error) override;

  void OnClientConnect() override;
  void OnClientDisconnect() override;
  void OnClientError(const std::string& error) override;
  void OnClientNotReady() override;

  void OnStartHost() override {}
  void OnStopHost() override {}
  void OnStartServer() override;
  void OnStartClient() override;
  void OnStopServer() override;
  void OnStopClient() override;

 private:
  void StartTableClient();

  static inline engine::Ref<TablesNetworkManager> singleton_;
  bool clientEnded_ = false;
  std::string connectFailure_;
};
