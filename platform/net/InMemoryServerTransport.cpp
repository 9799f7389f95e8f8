/*
 * Accepts client transports of the same process and gives each connection an id that keys its
 * link. Clients push data and closings straight into pending_, and Poll hands them out in arrival
 * order. nextId_ keeps counting across Stop and Start, so a new connection does not take an old
 * one's id. The link is shared with the client, so each closing path marks it closed and cuts its
 * server pointer.
 */
#include "net/InMemoryServerTransport.h"

#include "net/InMemoryClientTransport.h"

namespace net {

InMemoryServerTransport::~InMemoryServerTransport() { Stop(); }

bool InMemoryServerTransport::Start(const std::string& /*address*/, std::uint16_t port, std::string& error) {
  if (active()) {
    error = "already listening";
    return false;
  }
  const std::uint16_t chosen = network_.Listen(*this, port);
  if (chosen == 0) {
    error = "port " + std::to_string(port) + " is in use";
    return false;
  }
  // For port 0 the network chooses, so the returned port is kept and not the requested one.
  port_ = chosen;
  return true;
}

void InMemoryServerTransport::Stop() {
  if (!active()) return;
  for (auto& [id, link] : links_) {
    link->open = false;
    // The client drops its own reference here without calling back, so links_ does not change
    // under the loop and still keeps the link alive for the next line.
    if (link->client != nullptr) link->client->PeerClosed("server stopped");
    link->server = nullptr;
  }
  links_.clear();
  // Stop reports no Disconnected events to its own side: what was not polled is dropped.
  pending_.clear();
  network_.StopListening(port_);
  port_ = 0;
}

void InMemoryServerTransport::Accept(const std::shared_ptr<Link>& link) {
  link->server = this;
  link->id = nextId_++;
  links_[link->id] = link;
  pending_.push_back(TransportEvent{TransportEvent::Kind::Connected, link->id, {}, {}});
}

void InMemoryServerTransport::Send(TransportConnectionId connection, std::span<const std::uint8_t> message) {
  const auto it = links_.find(connection);
  if (it == links_.end() || !it->second->open) return;
  if (message.size() > kMaxMessageSize) {
    Disconnect(connection);
    return;
  }
  if (it->second->client != nullptr) it->second->client->Deliver(message);
}

void InMemoryServerTransport::Deliver(TransportConnectionId connection, std::span<const std::uint8_t> message) {
  pending_.push_back(TransportEvent{TransportEvent::Kind::Data, connection, {message.begin(), message.end()}, {}});
}

void InMemoryServerTransport::PeerClosed(TransportConnectionId connection, const std::string& error) {
  const auto it = links_.find(connection);
  if (it == links_.end()) return;
  it->second->open = false;
  it->second->server = nullptr;
  links_.erase(it);
  pending_.push_back(TransportEvent{TransportEvent::Kind::Disconnected, connection, {}, error});
}

void InMemoryServerTransport::Disconnect(TransportConnectionId connection) {
  const auto it = links_.find(connection);
  if (it == links_.end()) return;
  // This copy keeps the link alive after it has left the map and the client has let go of it.
  const std::shared_ptr<Link> link = it->second;
  links_.erase(it);
  link->open = false;
  link->server = nullptr;
  if (link->client != nullptr) link->client->PeerClosed("");
  pending_.push_back(TransportEvent{TransportEvent::Kind::Disconnected, connection, {}, {}});
}

std::string InMemoryServerTransport::RemoteAddress(TransportConnectionId connection) const {
  return links_.contains(connection) ? "memory:" + std::to_string(connection) : std::string();
}

void InMemoryServerTransport::Poll(std::vector<TransportEvent>& events) {
  while (!pending_.empty()) {
    events.push_back(std::move(pending_.front()));
    pending_.pop_front();
  }
}

}  // namespace net
