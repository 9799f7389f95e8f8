/*
 * Accepts TCP connections, runs a TLS handshake on each and turns what they do into transport
 * events, all on the polling thread. Handlers run inside Poll and WaitAndPoll and report through
 * sink_, which points at the caller's list during those calls and at pending_ between them.
 * connections_ holds a connection from its accept until it closes, is disconnected or misses its
 * handshake deadline; an open one that the server closes moves to closing_. Messages queue on
 * their connection until a Flush, which Poll runs first.
 */
#include "net/tls/TlsServerTransport.h"

#include <algorithm>
#include <cerrno>
#include <deque>
#include <optional>
#include <unordered_map>

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>

#include "net/tls/ClosingConnections.h"
#include "net/tls/PollReadyHandlers.h"
#include "net/tls/TcpAddress.h"
#include "net/tls/TlsCertificate.h"
#include "net/tls/TlsConnection.h"
#include "net/tls/TlsContext.h"

namespace net {

class TlsServerTransport::Impl final : public TlsConnection::Listener {
 public:
  // io_ is declared before work_, so the executor exists when the guard takes it.
  explicit Impl(TlsServerSettings settings) : settings_(std::move(settings)), work_(io_.get_executor()) {}

  ~Impl() {
    // Connections hold *this as their listener, and handlers left in io_, which is destroyed after
    // connections_, may still own some of them. They are detached while this object is whole.
    for (auto& [id, connection] : connections_) connection->Detach();
  }

  bool Start(const std::string& address, std::uint16_t port, std::string& error) {
    if (acceptor_.is_open()) {
      error = "the server is already listening on port " + std::to_string(port_);
      return false;
    }
    // Done before the socket is opened, so a certificate failure leaves nothing to close.
    if (!PrepareCertificate(error)) return false;
    const std::optional<asio::ip::tcp::endpoint> endpoint = ParseTcpAddress(address, port);
    if (!endpoint) {
      error = "invalid listen address '" + address + "': a numeric IP address is expected";
      return false;
    }
    asio::error_code failure;
    acceptor_.open(endpoint->protocol(), failure);
    // Each step runs only if those before it succeeded, so `failure` keeps the first error for the
    // message below.
    if (!failure) acceptor_.set_option(asio::ip::tcp::acceptor::reuse_address(true), failure);
    if (!failure) acceptor_.bind(*endpoint, failure);
    if (!failure) acceptor_.listen(asio::socket_base::max_listen_connections, failure);
    // Read back from the socket: with port 0 the system picks the port, and this is how the caller
    // learns it.
    if (!failure) port_ = acceptor_.local_endpoint(failure).port();
    if (failure) {
      asio::error_code ignored;
      // Closed again so that active() is false and Start can be retried.
      acceptor_.close(ignored);
      error = "cannot listen on " + TcpAddressText(*endpoint) + ": " + failure.message();
      return false;
    }
    AcceptNext();
    return true;
  }

  void Stop() {
    asio::error_code ignored;
    acceptor_.close(ignored);
    // An accept that had already succeeded when the acceptor closed still has its handler queued,
    // without an abort error. The new generation makes OnAccepted drop it; otherwise it would add
    // a connection to a stopped server, or start a second accept chain after a restart.
    ++acceptGeneration_;
    acceptPaused_ = false;
    port_ = 0;
    const TlsClock::TimePoint deadline = settings_.clock.now() + settings_.closeTimeout;
    for (auto& [id, connection] : connections_) {
      if (connection->open()) {
        // The move leaves a null pointer in the map, so the map is cleared as soon as the loop
        // ends.
        closing_.Add(std::move(connection), deadline);
      } else {
        connection->Detach();
        connection->Abort();
      }
    }
    connections_.clear();
    handshakeDeadlines_.clear();
    flushList_.clear();
    budgetUsed_.clear();
    // Stop reports no Disconnected events and discards those not yet polled: the caller has to
    // forget its connections itself.
    pending_.clear();
  }

  bool active() const { return acceptor_.is_open(); }
  std::uint16_t port() const { return port_; }
  const std::string& fingerprint() const { return fingerprint_; }

  void Send(TransportConnectionId id, std::span<const std::uint8_t> message) {
    const auto found = connections_.find(id);
    // A message for an unknown id, or for a connection that is not open, is dropped without an
    // error.
    if (found == connections_.end() || !found->second->open()) return;
    const std::shared_ptr<TlsConnection>& connection = found->second;
    if (connection->Send(message)) flushList_.push_back(connection);
  }

  void Disconnect(TransportConnectionId id) {
    const auto found = connections_.find(id);
    if (found == connections_.end()) return;
    // Taken out before the erase, which could otherwise destroy the connection while it is still
    // needed below.
    std::shared_ptr<TlsConnection> connection = std::move(found->second);
    connections_.erase(found);
    if (connection->open()) {
      // Reported at once, not when the close completes: for the caller the id is gone from here
      // on, even while the queued messages are still leaving.
      sink_->push_back(TransportEvent{TransportEvent::Kind::Disconnected, id, {}, {}});
      closing_.Add(std::move(connection), settings_.clock.now() + settings_.closeTimeout);
    } else {
      connection->Detach();
      connection->Abort();
    }
  }

  std::string RemoteAddress(TransportConnectionId id) const {
    const auto found = connections_.find(id);
    return found == connections_.end() || !found->second->open() ? std::string() : found->second->remoteAddress();
  }

  void Flush() {
    // A connection may have left connections_ since it was listed; the shared pointer keeps it
    // alive for this call.
    for (const std::shared_ptr<TlsConnection>& connection : flushList_) connection->Flush();
    flushList_.clear();
  }

  void Poll(std::vector<TransportEvent>& events) {
    // Older events go first, so the caller sees a connection's events in the order they happened.
    for (TransportEvent& event : pending_) events.push_back(std::move(event));
    pending_.clear();
    // What the refill hands over belongs to this poll: a poll reports one budget a connection.
    sink_ = &events;
    Flush();
    if (acceptPaused_ && acceptor_.is_open()) {
      // Cleared before accepting, since a new shortage of descriptors sets it again from
      // OnAccepted.
      acceptPaused_ = false;
      AcceptNext();
    }
    RefillReadBudgets();
    PollReadyHandlers(io_, settings_.clock, settings_.clock.now() + settings_.pollTimeBudget);
    // The caller's list need not outlive this call, so the sink goes back before returning.
    // Whatever the expiry below reports waits for the next poll.
    sink_ = &pending_;
    ExpireDeadlines();
  }

  // Neither flushes nor refills read budgets: messages sent since the last Flush stay queued, and
  // a connection that has used its budget waits for the next Poll.
  void WaitAndPoll(std::chrono::steady_clock::time_point deadline, std::vector<TransportEvent>& events) {
    // Events already at hand are reason enough to return, so the wait is skipped.
    const bool had = !pending_.empty();
    for (TransportEvent& event : pending_) events.push_back(std::move(event));
    pending_.clear();
    sink_ = &events;
    // The sockets are waited on; the first handler to become ready ends the wait.
    if (!had) io_.run_one_until(deadline);
    // The earlier limit wins: with a 10 ms budget and 3 ms left until the deadline, handlers get 3
    // ms.
    PollReadyHandlers(io_, settings_.clock, std::min(settings_.clock.now() + settings_.pollTimeBudget, ClockDeadline(deadline)));
    sink_ = &pending_;
    ExpireDeadlines();
  }

  void OnOpened(TlsConnection& connection) override {
    sink_->push_back(TransportEvent{TransportEvent::Kind::Connected, connection.id(), {}, {}});
  }

  void OnMessage(TlsConnection& connection, std::vector<std::uint8_t>&& message) override {
    sink_->push_back(TransportEvent{TransportEvent::Kind::Data, connection.id(), std::move(message), {}});
  }

  // shared_from_this works because AcceptNext creates each connection with make_shared. The list
  // keeps it alive until the refill, even if it closes first.
  void OnReadBudgetUsed(TlsConnection& connection) override { budgetUsed_.push_back(connection.shared_from_this()); }

  void OnClosed(TlsConnection& connection, std::string error) override {
    // A copy, because the erase below may destroy the connection.
    const TransportConnectionId id = connection.id();
    // A peer that never completed the handshake was never reported, so its end is not either.
    if (connection.wasOpened()) {
      sink_->push_back(TransportEvent{TransportEvent::Kind::Disconnected, id, {}, std::move(error)});
    }
    connections_.erase(id);
  }

 private:
  bool PrepareCertificate(std::string& error) {
    // The context survives Stop, so a restart keeps the same certificate and fingerprint and does
    // not read the files again.
    if (tls_) return true;
    // True when exactly one of the two paths is set.
    if (settings_.certificateFile.empty() != settings_.privateKeyFile.empty()) {
      error = "a certificate file needs its private key file, and a key file its certificate";
      return false;
    }
    if (settings_.generatedCertificateOutput.empty() != settings_.generatedPrivateKeyOutput.empty()) {
      error = "a generated certificate is written only together with its private key";
      return false;
    }
    std::optional<TlsCertificate> certificate;
    if (!settings_.certificateFile.empty()) {
      certificate = TlsCertificate::LoadPemFiles(settings_.certificateFile, settings_.privateKeyFile, error);
    } else {
      const auto issuedAt = settings_.wallClock ? settings_.wallClock() : std::chrono::system_clock::now();
      certificate = TlsCertificate::GenerateSelfSigned({settings_.commonName, settings_.validity, issuedAt}, error);
      // A failed write fails the whole Start and leaves tls_ null, so the next Start generates
      // another pair, with another fingerprint.
      if (certificate && !settings_.generatedCertificateOutput.empty() &&
          !certificate->WritePemFiles(settings_.generatedCertificateOutput, settings_.generatedPrivateKeyOutput, error)) {
        return false;
      }
    }
    if (!certificate) return false;
    tls_ = TlsContext::ForServer(*certificate, error);
    if (!tls_) return false;
    fingerprint_ = certificate->fingerprint();
    return true;
  }

  // `deadline` (of the steady clock) on the transport's clock, which a test may step by hand.
  TlsClock::TimePoint ClockDeadline(std::chrono::steady_clock::time_point deadline) const {
    // Only the remaining time is carried over: a deadline 5 ms ahead on the steady clock becomes 5
    // ms ahead on the transport's clock.
    return settings_.clock.now() + (deadline - std::chrono::steady_clock::now());
  }

  // Refilling may spend a new budget at once (messages already received), listed for the next poll.
  void RefillReadBudgets() {
    std::vector<std::shared_ptr<TlsConnection>> used;
    // Swapped out because a refill can call OnReadBudgetUsed, whose push_back on the list being
    // walked would break the iteration.
    used.swap(budgetUsed_);
    for (const std::shared_ptr<TlsConnection>& connection : used) connection->RefillReadBudget();
  }

  // Keeps one accept outstanding. The connection exists before its peer does, and borrows nextId_
  // without advancing it, so a failed accept uses up no id.
  void AcceptNext() {
    const TlsConnection::ReadLimits limits{settings_.readBytesPerPoll, settings_.readMessagesPerPoll,
                                           settings_.pauseReadingAboveQueuedBytes};
    auto connection = std::make_shared<TlsConnection>(io_, *tls_, readBuffer_, *this, nextId_, limits);
    // Until it is accepted the connection is not in connections_; the handler's copy of the
    // pointer keeps its socket alive.
    acceptor_.async_accept(connection->socket(),
                           [this, connection, generation = acceptGeneration_](const asio::error_code& error) {
                             OnAccepted(connection, generation, error);
                           });
  }

  void OnAccepted(const std::shared_ptr<TlsConnection>& connection, unsigned generation, const asio::error_code& error) {
    if (generation != acceptGeneration_ || error == asio::error::operation_aborted) return;
    if (error) {
      // Out of descriptors or memory: accepting again at once would spin; the next poll retries.
      if (error == asio::error::no_descriptors || error == asio::error::no_buffer_space ||
          error == asio::error::no_memory || error.value() == ENFILE) {
        acceptPaused_ = true;
        return;
      }
      // Other errors concern the one connection that failed, so accepting goes on at once.
      return AcceptNext();
    }
    ++nextId_;
    // Registered before Accepted starts work on it, so that a close reported from there finds the
    // entry to erase.
    connections_.emplace(connection->id(), connection);
    handshakeDeadlines_.emplace_back(settings_.clock.now() + settings_.handshakeTimeout, connection);
    connection->Accepted();
    AcceptNext();
  }

  void ExpireDeadlines() {
    // Spares reading the clock when nothing can expire.
    if (handshakeDeadlines_.empty() && closing_.empty()) return;
    const TlsClock::TimePoint now = settings_.clock.now();
    while (!handshakeDeadlines_.empty() && handshakeDeadlines_.front().first <= now) {
      // Entries are not removed when a handshake ends. One whose connection is gone, or no longer
      // connecting, is just popped once it is due.
      if (const std::shared_ptr<TlsConnection> connection = handshakeDeadlines_.front().second.lock();
          connection && connection->connecting()) {
        // No event is pushed: the peer was never reported as connected.
        connection->Abort();
        connections_.erase(connection->id());
      }
      handshakeDeadlines_.pop_front();
    }
    closing_.Expire(now);
  }

  TlsServerSettings settings_;
  // Everything runs on the polling thread, so the context needs no locks.
  asio::io_context io_{ASIO_CONCURRENCY_HINT_UNSAFE};
  // Keeps poll from treating "no operation pending" as "stopped".
  asio::executor_work_guard<asio::io_context::executor_type> work_;
  // One buffer serves all connections, which works because handlers run one at a time on the
  // polling thread.
  TlsConnection::ReadBuffer readBuffer_;
  std::unique_ptr<asio::ssl::context> tls_;
  std::string fingerprint_;
  // Declared after io_, so it is destroyed first: an acceptor must not outlive its io_context.
  asio::ip::tcp::acceptor acceptor_{io_};
  // Raised by each Stop; an accept handler carrying an older value is ignored.
  unsigned acceptGeneration_ = 0;
  bool acceptPaused_ = false;
  std::uint16_t port_ = 0;
  // Not reset by Stop, so a restart does not hand out earlier ids again.
  TransportConnectionId nextId_ = 1;
  std::unordered_map<TransportConnectionId, std::shared_ptr<TlsConnection>> connections_;
  // In accept order, which is also deadline order.
  std::deque<std::pair<TlsClock::TimePoint, std::weak_ptr<TlsConnection>>> handshakeDeadlines_;
  ClosingConnections closing_;
  // Connections with messages queued since the last poll.
  std::vector<std::shared_ptr<TlsConnection>> flushList_;
  // Connections that have read since the last poll, whose budget the next poll refills.
  std::vector<std::shared_ptr<TlsConnection>> budgetUsed_;
  // Events between polls; during a poll they go straight to the caller's list.
  std::vector<TransportEvent> pending_;
  std::vector<TransportEvent>* sink_ = &pending_;
};

TlsServerTransport::TlsServerTransport(TlsServerSettings settings) : impl_(std::make_unique<Impl>(std::move(settings))) {}
// Defined here because unique_ptr needs the complete Impl to delete it.
TlsServerTransport::~TlsServerTransport() = default;

bool TlsServerTransport::Start(const std::string& address, std::uint16_t port, std::string& error) {
  return impl_->Start(address, port, error);
}
void TlsServerTransport::Stop() { impl_->Stop(); }
bool TlsServerTransport::active() const { return impl_->active(); }
std::uint16_t TlsServerTransport::port() const { return impl_->port(); }
void TlsServerTransport::Send(TransportConnectionId connection, std::span<const std::uint8_t> message) {
  impl_->Send(connection, message);
}
void TlsServerTransport::Disconnect(TransportConnectionId connection) { impl_->Disconnect(connection); }
std::string TlsServerTransport::RemoteAddress(TransportConnectionId connection) const {
  return impl_->RemoteAddress(connection);
}
// Events are appended; what the list already holds is left alone.
void TlsServerTransport::Poll(std::vector<TransportEvent>& events) { impl_->Poll(events); }
void TlsServerTransport::WaitAndPoll(std::chrono::steady_clock::time_point deadline, std::vector<TransportEvent>& events) {
  impl_->WaitAndPoll(deadline, events);
}

void TlsServerTransport::Flush() { impl_->Flush(); }
// The reference stays valid as long as the transport; the text is set by the first Start that gets
// its certificate ready.
const std::string& TlsServerTransport::fingerprint() const { return impl_->fingerprint(); }

}  // namespace net
