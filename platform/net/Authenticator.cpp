/*
 * Passes each verdict on a connection to the server or client concerned.
 */
#include "net/Authenticator.h"

#include "net/NetworkClient.h"
#include "net/NetworkServer.h"

namespace net {

void Authenticator::ServerAccept(ClientConnection& connection) {
  if (connection.server_ != nullptr) connection.server_->Accept(connection);
}

void Authenticator::ServerReject(ClientConnection& connection) {
  if (connection.server_ != nullptr) {
    connection.server_->Reject(connection);
  } else {
    // With no server to carry out the rejection, only the connection's authenticated mark is
    // cleared.
    connection.SetAuthenticated(false);
  }
}

void Authenticator::ClientAccept() {
  // Does nothing while no client uses this authenticator.
  if (client_ != nullptr) client_->Accept();
}

void Authenticator::ClientReject() {
  if (client_ != nullptr) client_->Reject();
}

}  // namespace net
