#pragma once

namespace net {

class NetworkClient;
class NetworkServer;

// While it lives, the process looks like a client process of its own: it has no active server,
// and `client` is its active client (NetworkServer::Active, NetworkClient::Active and so the
// network clock say so). Tests that host a table server and a client's scene in one process
// run that client's polls under it, so its table and player replicas act as in a real client.
// Scopes nest; each restores what it found.
class ClientProcessScope {
 public:
  explicit ClientProcessScope(NetworkClient* client);
  ~ClientProcessScope();
  ClientProcessScope(const ClientProcessScope&) = delete;
  ClientProcessScope& operator=(const ClientProcessScope&) = delete;

 private:
  NetworkServer* server_;
  NetworkClient* client_;
};

}  // namespace net
