#include "net/detail/ServerConnection.h"

#include "net/NetworkClient.h"
#include "net/NetworkServer.h"

namespace net {

bool ServerConnection::SendBytes(std::span<const std::uint8_t> message) {
  if (!connected_ || client_ == nullptr) return false;
  if (client_->hostServer_ != nullptr) {
    client_->hostServer_->ReceiveFromHost(message);
  } else {
    client_->transport_->Send(message);
  }
  return true;
}

void ServerConnection::Disconnect() {
  if (client_ != nullptr) client_->Disconnect();
}

}  // namespace net
