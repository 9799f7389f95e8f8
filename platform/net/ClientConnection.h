#pragma once

#include <any>
#include <memory>
#include <string>
#include <vector>

#include "net/detail/Connection.h"
#include "net/detail/RefusalLimiter.h"
#include "net/Transport.h"

namespace net {

class NetworkObject;
class NetworkServer;

// The server's side of one client's connection. Held by the server while it is open; whoever
// keeps a shared_ptr to it may keep using it after it closed (it then reads as not connected
// and sends nothing).
class ClientConnection final : public Connection, public std::enable_shared_from_this<ClientConnection> {
 public:
  ClientConnection(NetworkServer& server, TransportConnectionId connectionId, std::string address, double connectedAt)
      : server_(&server), connectionId_(connectionId), address_(std::move(address)), connectedAt_(connectedAt) {}

  TransportConnectionId connectionId() const { return connectionId_; }
  const std::string& address() const { return address_; }
  // Network clock at which the connection arrived.
  double connectedAt() const { return connectedAt_; }
  bool isConnected() const override { return connected_; }
  // The connection of a client in the server's own process (host mode).
  bool isHost() const { return host_; }

  // The authentication data slot: whatever the server's authenticator attached. Absent and of
  // another type are told apart: hasAuthenticationData() against AuthenticationDataAs<T>().
  bool hasAuthenticationData() const { return authenticationData_.has_value(); }
  const std::any& authenticationData() const { return authenticationData_; }
  void SetAuthenticationData(std::any data) { authenticationData_ = std::move(data); }
  void ClearAuthenticationData() { authenticationData_.reset(); }
  // The data when it is a T, nullptr when absent or of another type.
  template <class T>
  const T* AuthenticationDataAs() const {
    return std::any_cast<T>(&authenticationData_);
  }

  // The connection's player object, nullptr when it has none.
  NetworkObject* identity() const { return identity_; }
  // Every object this connection owns, its player object included.
  const std::vector<NetworkObject*>& ownedObjects() const;
  bool IsObserving(const NetworkObject& identity) const;
  std::size_t observingCount() const;

  bool SendBytes(std::span<const std::uint8_t> message) override;
  // Closes the connection; the server's disconnect callback runs inside this call.
  void Disconnect() override;

  // Something the connection sent was refused without harm: `line` is logged within the server's
  // limits, and the connection is closed once it keeps sending refused messages (RefusalLimiter).
  void Refuse(const std::string& line);

 private:
  friend class Authenticator;
  friend class NetworkServer;

  NetworkServer* server_;
  TransportConnectionId connectionId_;
  std::string address_;
  double connectedAt_;
  // Network clock at which it authenticated; whether it has sent Ready since.
  double authenticatedAt_ = 0;
  bool sentReady_ = false;
  RefusalLimiter refusals_;
  bool connected_ = true;
  bool host_ = false;
  std::any authenticationData_;
  NetworkObject* identity_ = nullptr;
};

}  // namespace net
