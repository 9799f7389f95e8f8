/*
 * Answers for one client by asking its server, whose interest index holds what the connection owns
 * and observes; without a server the lists are empty and nothing is sent.
 */
#include "net/ClientConnection.h"

#include "net/NetworkServer.h"

namespace net {

// A closed connection has left the index: it owns and observes nothing.
const std::vector<NetworkObject*>& ClientConnection::ownedObjects() const {
  // Handed out by reference, so the empty list has to outlive the call.
  static const std::vector<NetworkObject*> none;
  return server_ != nullptr ? server_->interest().OwnedBy(*this) : none;
}

bool ClientConnection::IsObserving(const NetworkObject& identity) const {
  return server_ != nullptr && server_->interest().IsObserving(*this, identity);
}

std::size_t ClientConnection::observingCount() const { return server_ != nullptr ? server_->interest().ObservedBy(*this).size() : 0; }

bool ClientConnection::SendBytes(std::span<const std::uint8_t> message) {
  return server_ != nullptr && server_->SendBytes(*this, message);
}

void ClientConnection::Refuse(const std::string& line) {
  if (connected_ && server_ != nullptr) server_->Refuse(*this, line);
}

void ClientConnection::Disconnect() {
  // Does nothing once the connection reads as closed.
  if (connected_ && server_ != nullptr) server_->Close(*this, "", false);
}

}  // namespace net
