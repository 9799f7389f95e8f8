#include "net/ClientConnection.h"

#include "net/NetworkServer.h"

namespace net {

bool ClientConnection::SendBytes(std::span<const std::uint8_t> message) {
  return server_ != nullptr && server_->SendBytes(*this, message);
}

void ClientConnection::Refuse(const std::string& line) {
  if (connected_ && server_ != nullptr) server_->Refuse(*this, line);
}

void ClientConnection::Disconnect() {
  if (connected_ && server_ != nullptr) server_->Close(*this, "", false);
}

}  // namespace net
