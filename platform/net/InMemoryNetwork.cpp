/*
 * Maps ports to listening server transports, which it does not own, so that a connecting client
 * can find its server by port alone.
 */
#include "net/InMemoryNetwork.h"

namespace net {

std::uint16_t InMemoryNetwork::Listen(InMemoryServerTransport& server, std::uint16_t port) {
  if (port == 0) {
    while (listeners_.contains(nextEphemeralPort_) || nextEphemeralPort_ == 0) ++nextEphemeralPort_;
    // Counts on from the chosen port: with both free, the first automatic port is 49152 and the
    // next 49153.
    port = nextEphemeralPort_++;
  }
  if (listeners_.contains(port)) return 0;
  listeners_[port] = &server;
  return port;
}

void InMemoryNetwork::StopListening(std::uint16_t port) { listeners_.erase(port); }

InMemoryServerTransport* InMemoryNetwork::Listener(std::uint16_t port) const {
  const auto it = listeners_.find(port);
  return it == listeners_.end() ? nullptr : it->second;
}

}  // namespace net
