/*
 * Carries messages by calling the peer transport directly: Send puts a message into the server's
 * queue, the server puts its own into pending_, and Poll hands those out in order. The shared link
 * ties the two sides together until either closes it. connected_ turns true only when Poll hands
 * out the Connected event, but false as soon as either side closes.
 */
#include "net/InMemoryClientTransport.h"

#include "net/InMemoryServerTransport.h"

namespace net {

InMemoryClientTransport::~InMemoryClientTransport() { Disconnect(); }

void InMemoryClientTransport::Connect(const std::string& /*address*/, std::uint16_t port) {
  Disconnect();
  // Disconnect() returns early when the server has already closed the link, so events left from
  // that connection are dropped here.
  pending_.clear();
  InMemoryServerTransport* server = network_.Listener(port);
  if (server == nullptr) {
    pending_.push_back(TransportEvent{TransportEvent::Kind::Disconnected, 0, {}, "connection refused"});
    return;
  }
  link_ = std::make_shared<Link>();
  link_->client = this;
  server->Accept(link_);
  pending_.push_back(TransportEvent{TransportEvent::Kind::Connected, 0, {}, {}});
}

void InMemoryClientTransport::Disconnect() {
  connected_ = false;
  if (!link_) return;
  const std::shared_ptr<Link> link = std::move(link_);
  // Cleared before the server is told, so nothing can call back into this transport through the
  // link.
  link->client = nullptr;
  if (link->open && link->server != nullptr) link->server->PeerClosed(link->id, "");
  link->open = false;
  // Anything not yet polled belonged to the closed connection.
  pending_.clear();
}

void InMemoryClientTransport::Send(std::span<const std::uint8_t> message) {
  if (!link_ || !link_->open || link_->server == nullptr) return;
  if (message.size() > kMaxMessageSize) {
    InMemoryServerTransport* server = link_->server;
    const TransportConnectionId id = link_->id;
    // Both sides queue a Disconnected event with the same error; the message itself is not
    // delivered.
    server->PeerClosed(id, "message too large");
    PeerClosed("message too large");
    return;
  }
  link_->server->Deliver(link_->id, message);
}

void InMemoryClientTransport::Deliver(std::span<const std::uint8_t> message) {
  pending_.push_back(TransportEvent{TransportEvent::Kind::Data, 0, {message.begin(), message.end()}, {}});
}

void InMemoryClientTransport::PeerClosed(const std::string& error) {
  connected_ = false;
  if (link_) {
    link_->open = false;
    link_->client = nullptr;
    link_.reset();
  }
  pending_.push_back(TransportEvent{TransportEvent::Kind::Disconnected, 0, {}, error});
}

void InMemoryClientTransport::Poll(std::vector<TransportEvent>& events) {
  while (!pending_.empty()) {
    TransportEvent event = std::move(pending_.front());
    pending_.pop_front();
    if (event.kind == TransportEvent::Kind::Connected) connected_ = true;
    if (event.kind == TransportEvent::Kind::Disconnected) connected_ = false;
    events.push_back(std::move(event));
  }
}

}  // namespace net
