#pragma once

#include <deque>
#include <memory>

#include "net/InMemoryNetwork.h"
#include "net/Transport.h"

namespace net {

// The client side of the in-memory network (see InMemoryNetwork). Connecting to a port where
// nothing listens reports Disconnected with "connection refused" at the next poll.
class InMemoryClientTransport final : public ClientTransport {
 public:
  explicit InMemoryClientTransport(InMemoryNetwork& network) : network_(network) {}
  ~InMemoryClientTransport() override;

  void Connect(const std::string& address, std::uint16_t port) override;
  void Disconnect() override;
  bool connected() const override { return connected_; }

  void Send(std::span<const std::uint8_t> message) override;
  void Poll(std::vector<TransportEvent>& events) override;
  // Messages are handed over as they are sent.
  void Flush() override {}

 private:
  friend class InMemoryServerTransport;
  using Link = InMemoryNetwork::Link;

  // Called by the server side of the open link.
  void Deliver(std::span<const std::uint8_t> message);
  void PeerClosed(const std::string& error);

  InMemoryNetwork& network_;
  std::shared_ptr<Link> link_;
  bool connected_ = false;
  std::deque<TransportEvent> pending_;
};

}  // namespace net
