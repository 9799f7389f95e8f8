#pragma once

#include "net/detail/Connection.h"

namespace net {

class NetworkClient;

// The client's side of its connection to the server.
class ServerConnection final : public Connection {
 public:
  explicit ServerConnection(NetworkClient& client) : client_(&client) {}

  bool isConnected() const override { return connected_; }
  bool SendBytes(std::span<const std::uint8_t> message) override;
  // Disconnects the client.
  void Disconnect() override;

 private:
  friend class NetworkClient;
  NetworkClient* client_;
  bool connected_ = true;
};

}  // namespace net
