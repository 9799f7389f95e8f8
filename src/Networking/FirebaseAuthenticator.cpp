/*
 * Runs both ends of the table handshake. On the client, a fresh ID token goes out with the target
 * table id, and the answer leads either to loading the table scene or to a stored disconnect
 * reason. On the server, a request passes local checks, then an asynchronous backend read, then
 * the checks on user and table, and ends in ServerAccept or Refuse. The sets authenticating_ and
 * connectionsPendingDisconnect hold a connection between these steps, so that a repeated request
 * can be recognised and a server stop can cancel what is under way.
 */
#include "Networking/FirebaseAuthenticator.h"

#include <utility>

#include "Core/StaticLinkingFields.h"
#include "FirebaseClient/FirebaseIntegration.h"
#include "Networking/ClientSceneLoader.h"
#include "Networking/TablesManager.h"
#include "Networking/TablesNetworkManager.h"
#include "backend/UserSession.h"
#include "engine/Log.h"
#include "net/ClientConnection.h"
#include "net/NetworkClient.h"
#include "net/NetworkServer.h"

namespace {

// Seconds a refused connection stays open after its answer was sent; closing at once could drop
// the answer before the client reads it.
constexpr double kRefusalCloseDelay = 1.0;

std::string Describe(const net::ClientConnection& conn) { return "connection " + std::to_string(conn.connectionId()); }

}  // namespace

// Both terminating results share one reason. A result not listed here becomes InternalError, so a
// newly added one refuses the user instead of letting him in.
std::optional<DisconnectReason> FirebaseAuthenticator::ReasonFor(TableJoinResult result) {
  switch (result) {
    case TableJoinResult::Success:
      return std::nullopt;
    case TableJoinResult::TableFull:
      return DisconnectReason::TableIsFull;
    case TableJoinResult::TableNotFound:
      return DisconnectReason::TableNotFound;
    case TableJoinResult::TableIsTerminating:
    case TableJoinResult::ServerIsTerminating:
      return DisconnectReason::TableTerminated;
    default:
      return DisconnectReason::InternalError;
  }
}

// ---- Server ----

void FirebaseAuthenticator::OnStartServer() {
  if (server() == nullptr) return;
  // Authentication must not be required for this message: it is the request that leads to it, so
  // its sender is still unauthenticated.
  server()->RegisterHandler<AuthRequestMessage>(
      [this](net::ClientConnection& conn, const AuthRequestMessage& msg) { OnAuthRequestMessage(conn, msg); },
      /*requireAuthentication=*/false);
}

// The routines are stopped before the containers are cleared because they capture this and erase
// from those containers. Clearing authenticating_ also cancels the reads under way: their
// completion finds no entry in CompleteAuthentication and returns without answering.
void FirebaseAuthenticator::OnStopServer() {
  if (server() != nullptr) server()->UnregisterHandler<AuthRequestMessage>();
  for (auto& [conn, routine] : disconnectRoutines_) routine.Stop();
  disconnectRoutines_.clear();
  connectionsPendingDisconnect.clear();
  authenticating_.clear();
}

void FirebaseAuthenticator::OnServerAuthenticate(net::ClientConnection&) {}

// A connection counts as handled in four states: accepted, waiting for its backend read, refused
// and waiting to be closed, or registered with the tables manager as a pending player. Without a
// tables manager the last state is taken as false.
bool FirebaseAuthenticator::IsHandled(const net::ClientConnection& conn) {
  if (conn.isAuthenticated()) return true;
  // The caller has a plain reference while the sets hold shared pointers, so entries are compared
  // by address in a linear scan.
  const auto holds = [&conn](const std::set<std::shared_ptr<net::ClientConnection>>& set) {
    for (const auto& entry : set) {
      if (entry.get() == &conn) return true;
    }
    return false;
  };
  if (holds(authenticating_) || holds(connectionsPendingDisconnect)) return true;
  const TablesManager* manager = Manager();
  return manager != nullptr && manager->IsPendingPlayerConnection(conn);
}

// Checks what can be decided locally before starting a backend read: first the table id, then the
// presence of a token, then the server's own setup. The first failure decides the reason sent
// back.
void FirebaseAuthenticator::OnAuthRequestMessage(net::ClientConnection& conn, const AuthRequestMessage& msg) {
  if (IsHandled(conn)) {
    conn.Refuse("Ignoring a further authentication request on " + Describe(conn));
    return;
  }
  const std::optional<net::Guid> tableId = net::Guid::Parse(msg.tableID.value_or(""));
  if (!tableId || tableId->IsEmpty()) {
    engine::Log::Warning("Authentication request on " + Describe(conn) + " names no valid table id");
    Refuse(conn, DisconnectReason::TableNotFound);
    return;
  }
  if (!msg.idToken || msg.idToken->empty()) {
    engine::Log::Warning("Authentication request on " + Describe(conn) + " carries no ID token");
    Refuse(conn, DisconnectReason::InvalidCredentials);
    return;
  }
  if (!serviceBackend || Manager() == nullptr) {
    engine::Log::Error("The authenticator has no backend or no tables manager; refusing " + Describe(conn));
    Refuse(conn, DisconnectReason::InternalError);
    return;
  }
  // The set keeps the connection alive during the read, while the callback holds it weakly. The
  // entry has to exist before Read is called, since CompleteAuthentication drops a completion
  // whose connection is not in the set.
  const std::shared_ptr<net::ClientConnection> pending = conn.shared_from_this();
  authenticating_.insert(pending);
  // The component may be destroyed before the read ends, so the callback tests this reference
  // before using it. The table id is copied into the callback because the local one is gone by
  // then.
  engine::Ref<FirebaseAuthenticator> self(this);
  AuthenticationDataReader(serviceBackend)
      .Read(*msg.idToken, [self, weak = std::weak_ptr<net::ClientConnection>(pending), tableId = *tableId](
                              const AuthenticationDataReader::Outcome& outcome) {
        if (self) self->CompleteAuthentication(weak, tableId, outcome);
      });
}

// Second half of the server's handshake. The checks run in a fixed order: read outcome, ban,
// number of connections, table, game mode. The first that fails picks the refusal reason, and
// nothing is attached to the connection until all have passed.
void FirebaseAuthenticator::CompleteAuthentication(const std::weak_ptr<net::ClientConnection>& pending, const net::Guid& tableId,
                                                   const AuthenticationDataReader::Outcome& outcome) {
  const std::shared_ptr<net::ClientConnection> conn = pending.lock();
  // Erasing doubles as the claim on this completion: it yields 0 when the entry is gone, so one
  // request cannot be completed twice.
  if (!conn || !authenticating_.erase(conn)) return;  // the server stopped meanwhile
  if (!conn->isConnected()) {
    engine::Log::Info(Describe(*conn) + " closed before its authentication completed");
    return;
  }
  switch (outcome.failure) {
    case AuthenticationDataReader::Failure::None:
      break;
    case AuthenticationDataReader::Failure::InvalidToken:
      engine::Log::Warning("Refusing " + Describe(*conn) + ": " + outcome.detail);
      return Refuse(*conn, DisconnectReason::InvalidCredentials);
    // These two are reported as InternalError, so the client is not told that its credentials are
    // wrong.
    case AuthenticationDataReader::Failure::MissingRecords:
    case AuthenticationDataReader::Failure::ReadFailed:
      engine::Log::Error("Refusing " + Describe(*conn) + ": " + outcome.detail);
      return Refuse(*conn, DisconnectReason::InternalError);
  }
  const AuthenticationData& data = outcome.data;
  if (data.isBanned) {
    engine::Log::Info("Refusing banned user " + data.userId);
    return Refuse(*conn, DisconnectReason::Banned);
  }
  // The count leaves out the connection being checked. With a limit of 4, a user with 3 others is
  // let in as the fourth, and one with 4 others is refused.
  if (const int others = OtherConnectionsOf(data.userId, *conn); others >= maxConnectionsPerUser) {
    engine::Log::Warning("Refusing " + Describe(*conn) + " from " + conn->address() + " of user " + data.userId + ": " +
                         std::to_string(others) + " connections of the user are open, the limit is " + std::to_string(maxConnectionsPerUser));
    return Refuse(*conn, DisconnectReason::DublicateUser);
  }
  TablesManager* manager = Manager();
  if (manager == nullptr) return Refuse(*conn, DisconnectReason::InternalError);
  const auto [result, gameMode] = manager->CheckTable(tableId, data.userId);
  if (const auto reason = ReasonFor(result)) {
    engine::Log::Info("Refusing user " + data.userId + " for table " + tableId.ToString() + ": " + ToString(result));
    return Refuse(*conn, *reason);
  }
  // The client treats a success without a game mode as a failure, because it could not choose a
  // scene, so such a table is refused here.
  if (gameMode == TableGameMode::None) {
    engine::Log::Error("Table " + tableId.ToString() + " has no game mode; refusing user " + data.userId);
    return Refuse(*conn, DisconnectReason::InternalError);
  }
  // The user data and the pending entry are in place before ServerAccept, so code that runs on
  // acceptance can find them. OtherConnectionsOf also relies on this data to match a connection to
  // its user.
  conn->SetAuthenticationData(data);
  manager->AddPendingPlayerConnection(*conn, tableId);
  conn->Send(AuthResponseMessage{true, DisconnectReason::Silent, gameMode});
  ServerAccept(*conn);
}

int FirebaseAuthenticator::OtherConnectionsOf(const std::string& userId, const net::ClientConnection& conn) const {
  if (server() == nullptr) return 0;
  int count = 0;
  for (const auto& [id, other] : server()->connections()) {
    const AuthenticationData* data = other->AuthenticationDataAs<AuthenticationData>();
    // Each match adds 1, as the bool converts to int. The null test must stay ahead of the userId
    // comparison, which reads through the pointer.
    count += other.get() != &conn && other->isConnected() && other->isAuthenticated() && data != nullptr && data->userId == userId;
  }
  return count;
}

void FirebaseAuthenticator::Refuse(net::ClientConnection& conn, DisconnectReason reason) {
  PerformDisconnectActions(conn, AuthResponseMessage{false, reason, TableGameMode::None});
}

// The answer is sent first, while the connection is still open. The entry in
// connectionsPendingDisconnect then makes IsHandled ignore further requests during the wait.
void FirebaseAuthenticator::PerformDisconnectActions(net::ClientConnection& conn, const AuthResponseMessage& response) {
  conn.Send(response);
  const std::shared_ptr<net::ClientConnection> refused = conn.shared_from_this();
  connectionsPendingDisconnect.insert(refused);
  conn.SetAuthenticated(false);
  if (!gameObject().activeInHierarchy()) {
    // No routine can wait here: close at once rather than leave the connection open.
    ServerReject(conn);
    connectionsPendingDisconnect.erase(refused);
    return;
  }
  // The handle is stored so that OnStopServer and OnDestroy can end the wait early. The captured
  // shared pointer keeps the connection object alive until the routine is done.
  disconnectRoutines_[refused] = StartRoutine([this, refused]() -> engine::Routine {
    co_await engine::WaitForSeconds{kRefusalCloseDelay};
    // A stopped server has closed every connection already.
    if (refused->isConnected()) ServerReject(*refused);
    // The entry outlives the close by one frame, during which the connection still counts as
    // handled.
    co_await engine::NextFrame{};
    connectionsPendingDisconnect.erase(refused);
    disconnectRoutines_.erase(refused);
  });
}

// A manager set in the scene wins. Otherwise the lookup is repeated on each call until it
// succeeds, and the result may be null, so callers test it.
TablesManager* FirebaseAuthenticator::Manager() {
  if (!tablesManager) {
    if (TablesNetworkManager* network = TablesNetworkManager::singleton()) tablesManager = network->tablesManager;
  }
  return tablesManager.get();
}

// The waiting routines use this and must not outlive the component.
void FirebaseAuthenticator::OnDestroy() {
  for (auto& [conn, routine] : disconnectRoutines_) routine.Stop();
  disconnectRoutines_.clear();
}

// ---- Client ----

void FirebaseAuthenticator::OnStartClient() {
  ++clientSession_;
  if (client() == nullptr) return;
  client()->RegisterHandler<AuthResponseMessage>([this](const AuthResponseMessage& msg) { OnAuthResponseMessage(msg); },
                                                 /*requireAuthentication=*/false);
}

void FirebaseAuthenticator::OnStopClient() {
  ++clientSession_;
  if (client() != nullptr) client()->UnregisterHandler<AuthResponseMessage>();
}

// Rejects locally, without sending a request, when Firebase is not ready, no valid user is signed
// in or no token can be obtained.
void FirebaseAuthenticator::OnClientAuthenticate() {
  if (!FirebaseIntegration::IsInitialized()) {
    engine::Log::Error("Firebase is not initialized.");
    ClientReject();
    return;
  }
  const std::shared_ptr<backend::UserSession>& user = FirebaseIntegration::User();
  if (user == nullptr || !user->isValid()) {
    engine::Log::Error("TokenAsync encountered an error: no user is signed in");
    ClientReject();
    return;
  }
  engine::Ref<FirebaseAuthenticator> self(this);
  // Remembers the session of this request. If the first start makes it 1 and a stop makes it 2, a
  // token requested in session 1 no longer matches and is dropped.
  const std::uint64_t session = clientSession_;
  user->RequestIdToken(/*forceRefresh=*/true).ContinueWithOnMainThread([self, session](const tasks::Task<std::string>& token) {
    // The reference is tested first, since reading clientSession_ needs a living component.
    if (!self || self->clientSession_ != session) return;  // the client has stopped meanwhile
    if (token.IsCanceled()) {
      engine::Log::Error("TokenAsync was canceled.");
      self->ClientReject();
      return;
    }
    if (token.IsFaulted()) {
      engine::Log::Error("TokenAsync encountered an error: " + token.Error());
      self->ClientReject();
      return;
    }
    self->SendAuthRequest(session, token.Result());
  });
}

// The connection may have dropped while the token was being fetched, so the session and the
// connection are checked again before sending.
void FirebaseAuthenticator::SendAuthRequest(std::uint64_t session, const std::string& idToken) {
  if (session != clientSession_ || client() == nullptr || !client()->isConnected()) return;
  AuthRequestMessage request;
  request.idToken = idToken;
  request.tableID = targetTableID;
  request.nickname = std::nullopt;
  request.avatarId = 0;
  request.testCode = std::nullopt;
  client()->Send(request);
}

void FirebaseAuthenticator::OnAuthResponseMessage(const AuthResponseMessage& msg) {
  net::NetworkClient* current = client();
  // One answer per connection: a repeated one changes nothing.
  if (current == nullptr || current->connection() == nullptr || current->connection()->isAuthenticated()) return;
  if (msg.success && msg.gameMode != TableGameMode::None) {
    if (ClientSceneLoader* loader = SceneLoader()) loader->LoadScene(msg.gameMode);
    ClientAccept();
    return;
  }
  if (msg.success) {
    engine::Log::Error("Game mode is not received during authentication");
    StaticLinkingFields::disconnectReason = DisconnectReason::ClientReject;
  } else {
    // Stored before ClientReject, so that code reacting to the disconnect already finds the
    // reason.
    StaticLinkingFields::disconnectReason = msg.disconnectReason;
  }
  ClientReject();
}

// Looks up and caches the loader in the same way as Manager, and may also return null.
ClientSceneLoader* FirebaseAuthenticator::SceneLoader() {
  if (!clientSceneLoader) {
    if (TablesNetworkManager* network = TablesNetworkManager::singleton()) clientSceneLoader = network->clientSceneLoader;
  }
  return clientSceneLoader.get();
}
