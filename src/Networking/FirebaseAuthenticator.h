#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "Core/DisconnectReason.h"
#include "Core/TableJoinResult.h"
#include "Networking/AuthenticationDataReader.h"
#include "Networking/NetworkMessages.h"
#include "engine/Ref.h"
#include "engine/Routine.h"
#include "net/Authenticator.h"
#include "net/Guid.h"

class ClientSceneLoader;
class TablesManager;

namespace backend {
class Backend;
}

namespace net {
class ClientConnection;
}

// The authentication step of every table connection, a component of the network scene.
//
// Client: sends the signed-in user's freshly refreshed ID token with the table to join; on a
// successful answer it loads the table scene of the announced game mode and accepts, otherwise
// it stores the reason for the disconnect popup and rejects.
//
// Server: trusts nothing of the request but the token. The token is verified by the backend,
// the user id is the verified token's, and the connection's AuthenticationData is read from the
// user's stored records (the request's nickname, avatar id and test code are ignored). The
// backend reads are asynchronous; the connection waits meanwhile, a second request on it is
// ignored, and a connection that closed meanwhile is never accepted. A refusal answers with the
// reason and closes the connection one second later.
class FirebaseAuthenticator : public net::Authenticator {
 public:
  // Client: the table to join, copied from the connection arguments before the client starts.
  static inline std::string targetTableID;

  // Server: the backend opened with the service identity (scene setting of the server process).
  std::shared_ptr<backend::Backend> serviceBackend;
  // Taken from the network manager when not set in the scene.
  engine::Ref<TablesManager> tablesManager;
  // Client: where the table scene is loaded; taken from the network manager when not set.
  engine::Ref<ClientSceneLoader> clientSceneLoader;

  // Server: how many connections one user may have open on this server at once (beyond the
  // rule that one user has one connection per table); a further one is refused as a duplicate.
  static constexpr int kDefaultMaxConnectionsPerUser = 4;
  int maxConnectionsPerUser = kDefaultMaxConnectionsPerUser;

  // Server: refused connections waiting to be dropped.
  std::set<std::shared_ptr<net::ClientConnection>> connectionsPendingDisconnect;

  void OnStartServer() override;
  void OnStopServer() override;
  // Nothing: the server waits for the client's request.
  void OnServerAuthenticate(net::ClientConnection& connection) override;
  void OnStartClient() override;
  void OnStopClient() override;
  void OnClientAuthenticate() override;

  // Server: answers `response`, marks the connection unauthenticated and closes it 1 s later.
  void PerformDisconnectActions(net::ClientConnection& conn, const AuthResponseMessage& response);

  // The refusal reason of each join answer; nullopt for Success.
  static std::optional<DisconnectReason> ReasonFor(TableJoinResult result);

 protected:
  void OnDestroy() override;

 private:
  void OnAuthRequestMessage(net::ClientConnection& conn, const AuthRequestMessage& msg);
  void CompleteAuthentication(const std::weak_ptr<net::ClientConnection>& pending, const net::Guid& tableId,
                              const AuthenticationDataReader::Outcome& outcome);
  void Refuse(net::ClientConnection& conn, DisconnectReason reason);
  bool IsHandled(const net::ClientConnection& conn);
  // The user's other open, authenticated connections on this server.
  int OtherConnectionsOf(const std::string& userId, const net::ClientConnection& conn) const;
  TablesManager* Manager();

  void OnAuthResponseMessage(const AuthResponseMessage& msg);
  void SendAuthRequest(std::uint64_t session, const std::string& idToken);
  ClientSceneLoader* SceneLoader();

  // Server: connections whose backend reads are under way.
  std::set<std::shared_ptr<net::ClientConnection>> authenticating_;
  std::map<std::shared_ptr<net::ClientConnection>, engine::RoutineHandle> disconnectRoutines_;
  // Client: counts client starts and stops, so that a token arriving after its client has
  // stopped is dropped.
  std::uint64_t clientSession_ = 0;
};
