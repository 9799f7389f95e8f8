#pragma once

#include <cstdint>
#include <span>

#include "net/NetworkMessage.h"
#include "net/NetworkWriter.h"

namespace net {

// What both ends of a connection have: the authenticated and ready states, sending a typed
// message, and disconnecting.
class Connection {
 public:
  Connection() = default;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  virtual ~Connection() = default;

  bool isAuthenticated() const { return authenticated_; }
  // The authenticator's verdict; a refused connection may be marked unauthenticated again.
  void SetAuthenticated(bool authenticated) { authenticated_ = authenticated; }
  bool isReady() const { return ready_; }
  virtual bool isConnected() const = 0;

  // Sends one message on the reliable channel. Not sent, with an error, when a field cannot be
  // encoded; sending on a closed connection does nothing. Returns whether it was sent.
  template <NetworkMessage T>
  bool Send(const T& message) {
    NetworkWriter writer;
    PackMessage(writer, message);
    return SendPacked(writer, T::kMessageId);
  }
  // Sends bytes that already are one whole message.
  virtual bool SendBytes(std::span<const std::uint8_t> message) = 0;

  // Closes the connection; on a closed one it does nothing.
  virtual void Disconnect() = 0;

 protected:
  void SetReady(bool ready) { ready_ = ready; }

 private:
  bool SendPacked(const NetworkWriter& writer, std::uint16_t messageId);

  bool authenticated_ = false;
  bool ready_ = false;
};

}  // namespace net
