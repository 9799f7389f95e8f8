#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "net/Transport.h"

namespace net {

class InMemoryServerTransport;
class InMemoryClientTransport;

// A network inside one process for tests and benchmarks: in-memory server transports listen
// on ports of it and in-memory client transports connect to them. Messages arrive whole and in
// order at the receiver's next poll. The network must outlive its transports.
class InMemoryNetwork {
 public:
  InMemoryNetwork() = default;
  InMemoryNetwork(const InMemoryNetwork&) = delete;
  InMemoryNetwork& operator=(const InMemoryNetwork&) = delete;

  bool IsListening(std::uint16_t port) const { return listeners_.contains(port); }

 private:
  friend class InMemoryServerTransport;
  friend class InMemoryClientTransport;

  // One connection between a client transport and a server transport; whichever side goes
  // first closes it and forgets the other.
  struct Link {
    InMemoryServerTransport* server = nullptr;
    InMemoryClientTransport* client = nullptr;
    TransportConnectionId id = 0;
    bool open = true;
  };

  // Returns the chosen port, 0 when `port` is taken.
  std::uint16_t Listen(InMemoryServerTransport& server, std::uint16_t port);
  void StopListening(std::uint16_t port);
  InMemoryServerTransport* Listener(std::uint16_t port) const;

  std::map<std::uint16_t, InMemoryServerTransport*> listeners_;
  std::uint16_t nextEphemeralPort_ = 49152;
};

}  // namespace net
