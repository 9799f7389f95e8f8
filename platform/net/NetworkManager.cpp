/*
 * Starts, drives and stops the process's server and client. The start methods build them from the
 * transport factories, route their callbacks to the On methods and publish them as Active();
 * Update polls them and LateUpdate sends what the frame produced. A stopped one moves to a retired
 * slot instead of being destroyed, since its transport may still be closing and the stop may come
 * from inside its own call. The next successful pass to ReleaseRetired frees it.
 */
#include "net/NetworkManager.h"

#include "engine/Application.h"
#include "engine/Log.h"

namespace net {

void NetworkManager::RegisterTemplate(AssetId assetId, engine::Template objectTemplate) { templates_[assetId] = std::move(objectTemplate); }

engine::GameObject* NetworkManager::Instantiate(AssetId assetId, engine::GameObject* parent) const {
  const auto found = templates_.find(assetId);
  if (found == templates_.end()) {
    engine::Log::Error("No template is registered for asset id " + std::to_string(assetId));
    return nullptr;
  }
  engine::GameObject& object = engine::Instantiate(found->second, parent);
  // The id is kept on the object because a client's OnSpawn finds its template by asset id.
  if (NetworkObject* identity = object.GetComponent<NetworkObject>()) identity->SetAssetId(assetId);
  return &object;
}

bool NetworkManager::StartServer() {
  if (server_) {
    engine::Log::Warning("The server is running already");
    return false;
  }
  if (!serverTransportFactory) {
    engine::Log::Error("The server cannot start: no server transport is set");
    return false;
  }
  ReleaseRetired();
  server_ = std::make_unique<NetworkServer>(serverTransportFactory());
  server_->authenticationTimeout = authenticationTimeout;
  server_->readyTimeout = readyTimeout;
  server_->SetAuthenticator(authenticator.get());
  server_->callbacks.onConnected = [this](ClientConnection& connection) { OnServerConnect(connection); };
  server_->callbacks.onDisconnected = [this](ClientConnection& connection) { OnServerDisconnect(connection); };
  server_->callbacks.onReady = [this](ClientConnection& connection) { OnServerReady(connection); };
  server_->callbacks.onAddPlayer = [this](ClientConnection& connection) { OnServerPlayerRequested(connection); };
  server_->callbacks.onTransportError = [this](ClientConnection& connection, const std::string& error) {
    OnServerError(connection, error);
  };
  std::string error;
  // A server that fails to listen is retired without ever becoming Active(), and OnStartServer
  // does not run.
  if (!server_->Listen(serverBindAddress, port, error)) {
    engine::Log::Error("The server cannot start: " + error);
    retiredServer_ = std::move(server_);
    return false;
  }
  // Set before OnStartServer, so that code run there can already use NetworkServer::Active().
  NetworkServer::active_ = server_.get();
  ConfigureHeadlessFrameRate();
  OnStartServer();
  return true;
}

// server_ and active_ stay set through Shutdown and OnStopServer, because handlers such as
// OnServerDisconnect reach the server through server_.
void NetworkManager::StopServer() {
  if (!server_) return;
  server_->Shutdown();
  OnStopServer();
  if (NetworkServer::active_ == server_.get()) NetworkServer::active_ = nullptr;
  retiredServer_ = std::move(server_);
}

bool NetworkManager::StartClient() {
  if (client_) {
    engine::Log::Warning("The client is running already");
    return false;
  }
  if (!clientTransportFactory) {
    engine::Log::Error("The client cannot start: no client transport is set");
    return false;
  }
  ReleaseRetired();
  CreateClient(clientTransportFactory());
  OnStartClient();
  client_->Connect(networkAddress, port);
  return true;
}

void NetworkManager::CreateClient(std::unique_ptr<ClientTransport> transport) {
  client_ = std::make_unique<NetworkClient>(std::move(transport));
  // The client gets a copy of the templates known now; RegisterTemplate on the manager does not
  // reach a client that exists already, so register before starting.
  for (const auto& [assetId, objectTemplate] : templates_) client_->RegisterTemplate(assetId, objectTemplate);
  client_->SetAuthenticator(authenticator.get());
  client_->callbacks.onConnected = [this] { OnClientConnect(); };
  client_->callbacks.onDisconnected = [this] { OnClientStopped(); };
  client_->callbacks.onTransportError = [this](const std::string& error) { OnClientError(error); };
  client_->callbacks.onNotReady = [this] { OnClientNotReady(); };
  NetworkClient::active_ = client_.get();
}

bool NetworkManager::StartHost() {
  if (client_) {
    engine::Log::Warning("The client is running already");
    return false;
  }
  // The server comes first because ConnectHost needs an active one; if it fails to start, no
  // client is made. The host client gets no transport, as its messages pass within the process.
  if (!StartServer()) return false;
  CreateClient(nullptr);
  OnStartHost();
  OnStartClient();
  client_->ConnectHost(*server_);
  return true;
}

void NetworkManager::StopHost() {
  // The client goes first, so that it detaches from a server that is still running.
  StopClient();
  StopServer();
  OnStopHost();
}

// Leaves client_ alone: Disconnect runs onDisconnected inside the call, and OnClientStopped
// retires the client. A connection closed by the server takes the same path.
void NetworkManager::StopClient() {
  if (client_) client_->Disconnect();
}

// Called from inside the client's Close, so the client is moved to the retired slot and not
// destroyed here. The two hooks run before the move and can still use client_.
void NetworkManager::OnClientStopped() {
  OnClientDisconnect();
  OnStopClient();
  if (NetworkClient::active_ == client_.get()) NetworkClient::active_ = nullptr;
  retiredClient_ = std::move(client_);
}

void NetworkManager::ReleaseRetired() {
  retiredServer_.reset();
  retiredClient_.reset();
}

void NetworkManager::Start() {
  if (autoStart == AutoStart::Server) StartServer();
  if (autoStart == AutoStart::Client) StartClient();
}

void NetworkManager::Update() {
  // Stopped ones are still polled: their transports may be finishing orderly closes.
  for (NetworkServer* server : {server_.get(), retiredServer_.get()}) {
    if (server != nullptr) server->Poll();
  }
  for (NetworkClient* client : {client_.get(), retiredClient_.get()}) {
    if (client != nullptr) client->Poll();
  }
}

void NetworkManager::LateUpdate() {
  if (server_) server_->SendDirtyState();
  if (client_) client_->Flush();
}

void NetworkManager::ServeUntil(std::chrono::steady_clock::time_point deadline) {
  if (server_) server_->ServeUntil(deadline);
}

void NetworkManager::OnApplicationQuit() {
  StopClient();
  StopServer();
}

// Applies to a host as well, since StartHost goes through StartServer. A serverTickRate of 30 sets
// a target of 30; 0 or less leaves the frame rate as it is.
void NetworkManager::ConfigureHeadlessFrameRate() {
  if (serverTickRate > 0) engine::Application::SetTargetFrameRate(serverTickRate);
}

// The stops run first so that their hooks still find the manager's objects; only then are the
// retired ones freed.
void NetworkManager::OnDestroy() {
  StopClient();
  StopServer();
  ReleaseRetired();
  server_.reset();
  client_.reset();
}

void NetworkManager::OnServerConnect(ClientConnection&) {}
void NetworkManager::OnServerDisconnect(ClientConnection& connection) {
  if (server_) server_->DestroyPlayerForConnection(connection);
}
void NetworkManager::OnServerReady(ClientConnection& connection) {
  if (server_) server_->SetClientReady(connection);
}
void NetworkManager::OnServerPlayerRequested(ClientConnection& connection) {
  engine::Log::Warning("Connection " + std::to_string(connection.connectionId()) +
                       " asked for a player object; players are created by the server only");
}
void NetworkManager::OnServerError(ClientConnection&, const std::string&) {}

// By default a connected client declares itself ready and, if that was sent, asks for a player.
// The default OnServerPlayerRequested only logs the request, so a game that wants players must
// handle it.
void NetworkManager::OnClientConnect() {
  if (client_ && client_->Ready()) client_->AddPlayer();
}
void NetworkManager::OnClientDisconnect() {}
void NetworkManager::OnClientError(const std::string&) {}
void NetworkManager::OnClientNotReady() {}

}  // namespace net
