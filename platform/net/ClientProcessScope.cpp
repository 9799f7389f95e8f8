/*
 * Swaps the process-wide server and client pointers and puts the saved ones back, so nested scopes
 * must end in reverse order.
 */
#include "net/ClientProcessScope.h"

#include "net/NetworkClient.h"
#include "net/NetworkServer.h"

namespace net {

ClientProcessScope::ClientProcessScope(NetworkClient* client) : server_(NetworkServer::active_), client_(NetworkClient::active_) {
  NetworkServer::active_ = nullptr;
  NetworkClient::active_ = client;
}

ClientProcessScope::~ClientProcessScope() {
  NetworkServer::active_ = server_;
  NetworkClient::active_ = client_;
}

}  // namespace net
