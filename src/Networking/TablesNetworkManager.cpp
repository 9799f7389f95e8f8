/*
 * Starts the networking of the scene by role and passes the server and client callbacks on to the
 * tables manager. Start leads either to StartServer or to StartTableClient, which checks the
 * connection arguments, stores address, port and transport factory, and only then starts the
 * client. Static fields carry the outcome across scenes: OnClientConnect marks success, and
 * OnClientError records a failure only before that. Where a base callback is left out, another
 * part takes over its work.
 */
#include "Networking/TablesNetworkManager.h"

#include "Core/ClientConnectionArgs.h"
#include "Core/StaticLinkingFields.h"
#include "FirebaseClient/GameServerConnection.h"
#include "GameStartup/GameStartup.h"
#include "Networking/ClientSceneLoader.h"
#include "Networking/FirebaseAuthenticator.h"
#include "Networking/TablesManager.h"
#include "engine/Log.h"
#include "engine/Runtime.h"

void TablesNetworkManager::Awake() {
  net::NetworkManager::Awake();
  singleton_ = engine::Ref<TablesNetworkManager>(this);
}

void TablesNetworkManager::Start() {
  if (role == Role::Manual) return;
  if (role == Role::Server) {
    StartServer();
    return;
  }
  StartTableClient();
}

// Each failed check logs its reason and returns before StartClient, so no connection is tried with
// incomplete arguments. The success flag is cleared first because OnClientError relies on it to
// tell a server never reached from a connection lost later.
void TablesNetworkManager::StartTableClient() {
  StaticLinkingFields::networkingWasLoadedAtLeastOnce = true;
  StaticLinkingFields::connectionWasSuccessful = false;
  if (GameStartup::IsServer()) {
    engine::Log::Error("GameStartup.IsServer is true but the platform is not supported.");
    return;
  }
  if (!GameStartup::IsClient()) {
    engine::Log::Error("GameStartup.IsServer and GameStartup.IsClient are both false. This should not happen.");
    return;
  }
  const std::shared_ptr<ClientConnectionArgs> args = ClientConnectionArgs::current;
  if (!args) {
    engine::Log::Error("ClientConnectionArgs.current is null. Can't start client");
    return;
  }
  engine::Log::Info("Connecting to table: " + args->tableId);
  engine::Log::Info("Server IP: " + args->serverIp);
  engine::Log::Info("Server Port: " + std::to_string(args->serverPort));
  // The server's certificate is its identity: without a pin there is nobody to trust.
  if (args->serverCertSha256.empty()) {
    engine::Log::Error("ClientConnectionArgs.current has no server certificate fingerprint. Can't start client");
    return;
  }
  if (!tableTransportFactory) {
    engine::Log::Error("The network manager has no table transport. Can't start client");
    return;
  }
  // All of this must be in place before StartClient, which begins the connection.
  FirebaseAuthenticator::targetTableID = args->tableId;
  port = args->serverPort;
  networkAddress = args->serverIp;
  // The lambda owns copies of the factory and of the arguments, so replacing
  // ClientConnectionArgs::current later does not change where or with which fingerprint this
  // client connects.
  clientTransportFactory = [factory = tableTransportFactory, arguments = *args] { return factory(arguments); };
  StartClient();
}

void TablesNetworkManager::ClientSceneLoaded() {
  net::NetworkClient* current = client();
  // Takes the place of the ready call that OnClientConnect leaves out. On the server it leads to
  // OnServerReady and so to admission at the table. A client that is absent, unconnected or
  // already ready is left alone.
  if (current != nullptr && current->isConnected() && !current->ready()) current->Ready();
}

void TablesNetworkManager::OnApplicationQuit() {
  // The tables go first: the callback returns balances only while the server is active, so it must
  // run before the base can stop anything.
  if (tablesManager) tablesManager->OnApplicationQuitCallback();
  net::NetworkManager::OnApplicationQuit();
}

void TablesNetworkManager::OnDestroy() {
  net::NetworkManager::OnDestroy();
  // Cleared only if it still refers to this object, so a manager destroyed late does not wipe out
  // its successor.
  if (singleton_ == this) singleton_.Reset();
}

void TablesNetworkManager::OnServerConnect(net::ClientConnection&) {}

void TablesNetworkManager::OnServerDisconnect(net::ClientConnection& connection) {
  // Not the base: the connection's player object stays with its table.
  if (tablesManager) tablesManager->OnServerDisconnect(connection);
}

void TablesNetworkManager::OnServerReady(net::ClientConnection& connection) {
  // The base comes first, so that a table admits a connection whose ready handling is complete.
  net::NetworkManager::OnServerReady(connection);
  if (tablesManager) tablesManager->OnServerReady(connection);
}

void TablesNetworkManager::OnServerError(net::ClientConnection&, const std::string&) {}

void TablesNetworkManager::OnClientConnect() {
  // Not the base: the client declares itself ready once the table scene is loaded.
  StaticLinkingFields::connectionWasSuccessful = true;
}

void TablesNetworkManager::OnClientDisconnect() {}
void TablesNetworkManager::OnClientError(const std::string& error) {
  // A transport error before the server answered: it was never reached (refused, timed out,
  // not the pinned certificate). The server's own refusals come with a reason instead; this one
  // is stored too, so that the popup of the scene the client returns to says why.
  if (StaticLinkingFields::connectionWasSuccessful || StaticLinkingFields::disconnectReason != DisconnectReason::Silent) return;
  connectFailure_ = GameServerConnection::CannotConnect(networkAddress, port, error);
  engine::Log::Error(connectFailure_);
  // This also closes the guard above: a second error of the same attempt finds a reason other than
  // Silent and returns, so the first failure text is the one kept.
  StaticLinkingFields::disconnectReason = DisconnectReason::InternalError;
}
void TablesNetworkManager::OnClientNotReady() {}

void TablesNetworkManager::OnStartServer() {
  if (tablesManager) tablesManager->OnStartServer();
}

void TablesNetworkManager::OnStartClient() {
  if (tablesManager) tablesManager->OnStartClient();
}

void TablesNetworkManager::OnStopServer() {
  if (tablesManager) tablesManager->OnStopServer();
}

void TablesNetworkManager::OnStopClient() {
  // Set before the scenes change, so code run by the unloading or loading already sees the client
  // as ended. The message handler is removed next, then the table scene makes way for the offline
  // one.
  clientEnded_ = true;
  if (tablesManager) tablesManager->OnStopClient();
  if (clientSceneLoader) clientSceneLoader->UnloadActiveScene();
  // An empty scene name means staying put. Current is asked for only if a runtime exists, as the
  // client may also stop while the runtime is being torn down.
  if (!clientOfflineSceneName.empty() && engine::Runtime::Exists()) engine::Runtime::Current().scenes().LoadScene(clientOfflineSceneName);
}
