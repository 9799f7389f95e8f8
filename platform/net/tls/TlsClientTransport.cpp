/*
 * Runs one client connection at a time over a TlsConnection and turns its callbacks into
 * TransportEvents. Callbacks write through sink_, which points at the caller's list while Poll
 * runs the group and at pending_ otherwise, so nothing reported between polls is lost. An open
 * connection that is let go moves to closing_, and Poll enforces both its deadline and the connect
 * deadline.
 */
#include "net/tls/TlsClientTransport.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "net/tls/ClosingConnections.h"
#include "net/tls/TcpAddress.h"
#include "net/tls/TlsClientGroup.h"
#include "net/tls/TlsConnection.h"

namespace net {

namespace {

// The pin in lowercase, or nothing (with the reason) when it cannot be a SHA-256 digest.
std::optional<std::string> NormalizedPin(const std::string& pin, std::string& error) {
  // TlsConnection checks no certificate when its pin is empty, so an empty pin has to be stopped
  // here.
  if (pin.empty()) {
    error = "no pinned server certificate fingerprint: the client does not connect to a server it cannot authenticate";
    return std::nullopt;
  }
  const bool hex = std::all_of(pin.begin(), pin.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
  if (pin.size() != 64 || !hex) {
    error = "the pinned fingerprint '" + pin + "' is not a SHA-256 digest (64 hex digits)";
    return std::nullopt;
  }
  // Fingerprints are compared as plain strings and FingerprintOf gives lowercase, so a pin typed
  // as "AB12..." must become "ab12..." to match.
  std::string lower = pin;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

}  // namespace

class TlsClientTransport::Impl final : public TlsConnection::Listener {
 public:
  Impl(TlsClientSettings settings, std::shared_ptr<TlsClientGroup> group)
      : group_(group ? std::move(group) : std::make_shared<TlsClientGroup>()),
        settings_(std::move(settings)),
        pin_(settings_.pinnedFingerprint) {}

  // The group may outlive this client and run its connections' handlers later.
  ~Impl() { Drop(); }

  // Stored as given and checked by the next Connect; the current connection keeps the pin it
  // started with.
  void SetPin(std::string pin) { pin_ = std::move(pin); }

  void Connect(const std::string& address, std::uint16_t port) {
    // The old connection goes first, so it is gone even when the new pin or address is refused.
    // Those refusals arrive as a Disconnected event, as a failed connect does.
    Disconnect();
    std::string error;
    const std::optional<std::string> pin = NormalizedPin(pin_, error);
    if (!pin) return Report(std::move(error));
    const std::optional<asio::ip::tcp::endpoint> endpoint = address.empty() ? std::nullopt : ParseTcpAddress(address, port);
    if (!endpoint) return Report("invalid server address '" + address + "': a numeric IP address is expected");
    current_ = std::make_shared<TlsConnection>(group_->io(), group_->tls(), group_->readBuffer(), *this, 0);
    current_->PinPeerFingerprint(*pin);
    current_->Connect(*endpoint);
    // One deadline covers TCP and TLS: with the default 10 s, a Connect at 5 s on the clock
    // expires at 15 s.
    deadline_ = settings_.clock.now() + settings_.connectTimeout;
  }

  void Disconnect() {
    // Events of the old connection not yet polled are dropped with it.
    pending_.clear();
    if (!current_) return;
    if (current_->open()) {
      closing_.Add(std::move(current_), settings_.clock.now() + settings_.closeTimeout);
    } else {
      // Before the handshake is done nothing can be sent, so there is no orderly close: queued
      // messages are lost.
      current_->Detach();
      current_->Abort();
    }
    current_.reset();
  }

  bool connected() const { return current_ && current_->open(); }

  void Send(std::span<const std::uint8_t> message) {
    // Without a connection the message is dropped. The result can be ignored because each Poll
    // flushes.
    if (current_) current_->Send(message);
  }

  void Flush() {
    if (current_) current_->Flush();
  }

  void Poll(std::vector<TransportEvent>& events) {
    for (TransportEvent& event : pending_) events.push_back(std::move(event));
    // Emptied before Flush, so a failure reported during the flush stays in pending_ for the next
    // poll.
    pending_.clear();
    Flush();
    sink_ = &events;
    if (group_->polling() == TlsClientGroup::Polling::ByEachClient) group_->Poll();
    // The caller's list may not outlive this call, so handlers run later, by the group's owner or
    // another client, must find pending_ again.
    sink_ = &pending_;
    ExpireDeadlines(events);
  }

  void OnOpened(TlsConnection&) override { sink_->push_back(TransportEvent{TransportEvent::Kind::Connected, 0, {}, {}}); }

  void OnMessage(TlsConnection&, std::vector<std::uint8_t>&& message) override {
    sink_->push_back(TransportEvent{TransportEvent::Kind::Data, 0, std::move(message), {}});
  }

  void OnClosed(TlsConnection& connection, std::string error) override {
    // A connection already handed to closing_ is no longer the client's, so its end is not an
    // event.
    if (&connection != current_.get()) return;
    current_.reset();
    sink_->push_back(TransportEvent{TransportEvent::Kind::Disconnected, 0, {}, std::move(error)});
  }

 private:
  void Report(std::string error) {
    sink_->push_back(TransportEvent{TransportEvent::Kind::Disconnected, 0, {}, std::move(error)});
  }

  void ExpireDeadlines(std::vector<TransportEvent>& events) {
    const bool waiting = current_ && current_->connecting();
    if (!waiting && closing_.empty()) return;
    const TlsClock::TimePoint now = settings_.clock.now();
    if (waiting && now >= deadline_) {
      // Copied before Drop, which releases the connection.
      const std::string where = current_->remoteAddress();
      Drop();
      events.push_back(TransportEvent{TransportEvent::Kind::Disconnected, 0, {}, "connecting to " + where + " timed out"});
    }
    closing_.Expire(now);
  }

  // Cuts the current connection, silently.
  void Drop() {
    if (!current_) return;
    // Handlers still queued may keep the connection alive after the reset, so it must forget this
    // listener.
    current_->Detach();
    current_->Abort();
    current_.reset();
  }

  // First, so it is destroyed last: the connections live in its handlers.
  std::shared_ptr<TlsClientGroup> group_;
  // Declared before pin_, which the constructor initialises from it.
  TlsClientSettings settings_;
  std::string pin_;
  std::shared_ptr<TlsConnection> current_;
  TlsClock::TimePoint deadline_;
  ClosingConnections closing_;
  // Events between polls; during a poll they go straight to the caller's list.
  std::vector<TransportEvent> pending_;
  std::vector<TransportEvent>* sink_ = &pending_;
};

TlsClientTransport::TlsClientTransport(TlsClientSettings settings, std::shared_ptr<TlsClientGroup> group)
    : impl_(std::make_unique<Impl>(std::move(settings), std::move(group))) {}
// Defined here, where Impl is complete, as unique_ptr needs to delete it.
TlsClientTransport::~TlsClientTransport() = default;

void TlsClientTransport::SetPinnedFingerprint(std::string sha256Hex) { impl_->SetPin(std::move(sha256Hex)); }
void TlsClientTransport::Connect(const std::string& address, std::uint16_t port) { impl_->Connect(address, port); }
void TlsClientTransport::Disconnect() { impl_->Disconnect(); }
bool TlsClientTransport::connected() const { return impl_->connected(); }
void TlsClientTransport::Send(std::span<const std::uint8_t> message) { impl_->Send(message); }
void TlsClientTransport::Poll(std::vector<TransportEvent>& events) { impl_->Poll(events); }

void TlsClientTransport::Flush() { impl_->Flush(); }

}  // namespace net
