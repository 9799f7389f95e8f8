#pragma once

#include "engine/Component.h"

namespace net {

class NetworkClient;
class ClientConnection;
class NetworkServer;

// The authentication step of every connection, with a server half and a client half. Until
// a connection is accepted it may only exchange the messages whose handlers do not require
// authentication. The server or client that uses the authenticator calls:
//  - OnStartServer / OnStopServer when it starts and stops listening (register and remove
//    the server half's message handlers there);
//  - OnServerAuthenticate when a connection arrives;
//  - OnStartClient / OnStopClient when the client starts connecting and when it has stopped;
//  - OnClientAuthenticate when the client's connection is up.
// Each half ends with accept (the connection is authenticated; the server or client then
// reports it connected) or reject (the connection is marked unauthenticated and closed).
class Authenticator : public engine::Component {
 public:
  virtual void OnStartServer() {}
  virtual void OnStopServer() {}
  virtual void OnServerAuthenticate(ClientConnection& connection) = 0;
  virtual void OnStartClient() {}
  virtual void OnStopClient() {}
  virtual void OnClientAuthenticate() = 0;

  // The server and client that use this authenticator, nullptr when none.
  NetworkServer* server() const { return server_; }
  NetworkClient* client() const { return client_; }

 protected:
  void ServerAccept(ClientConnection& connection);
  void ServerReject(ClientConnection& connection);
  void ClientAccept();
  void ClientReject();

 private:
  friend class NetworkClient;
  friend class NetworkServer;
  NetworkServer* server_ = nullptr;
  NetworkClient* client_ = nullptr;
};

}  // namespace net
