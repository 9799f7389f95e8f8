#pragma once

#include <deque>
#include <map>
#include <memory>

#include "net/InMemoryNetwork.h"
#include "net/Transport.h"

namespace net {

// The server side of the in-memory network (see InMemoryNetwork).
class InMemoryServerTransport final : public ServerTransport {
 public:
  explicit InMemoryServerTransport(InMemoryNetwork& network) : network_(network) {}
  ~InMemoryServerTransport() override;

  bool Start(const std::string& address, std::uint16_t port, std::string& error) override;
  void Stop() override;
  bool active() const override { return port_ != 0; }
  std::uint16_t port() const override { return port_; }

  void Send(TransportConnectionId connection, std::span<const std::uint8_t> message) override;
  void Disconnect(TransportConnectionId connection) override;
  std::string RemoteAddress(TransportConnectionId connection) const override;
  void Poll(std::vector<TransportEvent>& events) override;
  // Messages are handed over as they are sent.
  void Flush() override {}

  std::size_t openConnectionCount() const { return links_.size(); }

 private:
  friend class InMemoryClientTransport;
  using Link = InMemoryNetwork::Link;

  // Called by a connecting client transport.
  void Accept(const std::shared_ptr<Link>& link);
  // Called by the client side of an open link.
  void Deliver(TransportConnectionId connection, std::span<const std::uint8_t> message);
  void PeerClosed(TransportConnectionId connection, const std::string& error);

  InMemoryNetwork& network_;
  std::uint16_t port_ = 0;
  TransportConnectionId nextId_ = 1;
  std::map<TransportConnectionId, std::shared_ptr<Link>> links_;
  std::deque<TransportEvent> pending_;
};

}  // namespace net
