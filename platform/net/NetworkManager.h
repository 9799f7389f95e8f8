#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "net/Authenticator.h"
#include "net/NetworkClient.h"
#include "net/NetworkObject.h"
#include "net/NetworkServer.h"
#include "net/Transport.h"

namespace net {

// The network manager: a component that starts and stops this process's server and client,
// drives them from the frame loop (its per-frame callback polls them, its late per-frame
// callback sends the server's changed state), makes them the process's Active() ones, and
// forwards their events to its callbacks. A system's manager derives from it and overrides the
// callbacks; each base body is the package's own behaviour and is documented with it (an empty
// one does nothing).
class NetworkManager : public engine::Component {
 public:
  enum class AutoStart { None, Server, Client };

  // Scene settings.
  std::string networkAddress = "localhost";
  std::string serverBindAddress = "0.0.0.0";
  std::uint16_t port = 7777;
  std::function<std::unique_ptr<ServerTransport>()> serverTransportFactory;
  std::function<std::unique_ptr<ClientTransport>()> clientTransportFactory;
  engine::Ref<Authenticator> authenticator;
  AutoStart autoStart = AutoStart::None;
  double authenticationTimeout = NetworkServer::kDefaultAuthenticationTimeout;
  double readyTimeout = NetworkServer::kDefaultReadyTimeout;
  // Frames per second of a server process (see ConfigureHeadlessFrameRate).
  int serverTickRate = 30;

  // Templates by asset id, for the client's replicas and the server's Instantiate.
  void RegisterTemplate(AssetId assetId, engine::Template objectTemplate);
  // Builds the template's object and gives its NetworkObject the asset id; nullptr (with an
  // error) for an unknown asset id.
  engine::GameObject* Instantiate(AssetId assetId, engine::GameObject* parent = nullptr) const;

  // Listens on serverBindAddress:port; false (with an error) when it cannot.
  bool StartServer();
  // Disconnects every connection, destroys the spawned objects, then OnStopServer.
  void StopServer();
  // OnStartClient, then connects to networkAddress:port.
  bool StartClient();
  // Disconnects; the client-stopped callbacks run inside the call.
  void StopClient();
  // Host mode: StartServer, then a client of this process that shares the server's objects.
  bool StartHost();
  void StopHost();

  // The started server and client (from their start until they have stopped), nullptr otherwise.
  NetworkServer* server() const { return server_.get(); }
  NetworkClient* client() const { return client_.get(); }
  bool isNetworkActive() const { return server() != nullptr || client() != nullptr; }

  // Between frames, until `deadline`: the started server serves what arrives at once (see
  // NetworkServer::ServeUntil). Returns at once when no server runs. A server process's frame
  // driver waits here instead of sleeping.
  void ServeUntil(std::chrono::steady_clock::time_point deadline);

 protected:
  // Component callbacks.
  void Awake() override {}
  // Starts what autoStart names.
  void Start() override;
  // Polls the server and the client (and the last stopped ones, which may still be closing).
  void Update() override;
  // Sends the server's changed state.
  void LateUpdate() override;
  // Stops the client and the server.
  void OnApplicationQuit() override;
  // Sets the engine's target frame rate to serverTickRate; runs when the server starts.
  virtual void ConfigureHeadlessFrameRate();
  // Stops the client and the server.
  void OnDestroy() override;

  // Server callbacks.
  virtual void OnServerConnect(ClientConnection& connection);
  // Destroys the objects the connection owns.
  virtual void OnServerDisconnect(ClientConnection& connection);
  // Marks the connection ready.
  virtual void OnServerReady(ClientConnection& connection);
  // Refuses: players are created by the server.
  virtual void OnServerPlayerRequested(ClientConnection& connection);
  virtual void OnServerError(ClientConnection& connection, const std::string& error);

  // Client callbacks.
  // Declares the client ready and asks for a player object.
  virtual void OnClientConnect();
  virtual void OnClientDisconnect();
  virtual void OnClientError(const std::string& error);
  virtual void OnClientNotReady();

  // Start and stop.
  virtual void OnStartHost() {}
  virtual void OnStopHost() {}
  virtual void OnStartServer() {}
  virtual void OnStartClient() {}
  virtual void OnStopServer() {}
  virtual void OnStopClient() {}

 private:
  // Makes the client with its templates, authenticator and callbacks, and makes it Active().
  void CreateClient(std::unique_ptr<ClientTransport> transport);
  void OnClientStopped();
  void ReleaseRetired();

  std::map<AssetId, engine::Template> templates_;
  std::unique_ptr<NetworkServer> server_;
  std::unique_ptr<NetworkClient> client_;
  // The last stopped server and client: freed outside their own callbacks, at the next start
  // or with the manager, and polled until then.
  std::unique_ptr<NetworkServer> retiredServer_;
  std::unique_ptr<NetworkClient> retiredClient_;
};

}  // namespace net
