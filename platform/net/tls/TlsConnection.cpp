#include "net/tls/TlsConnection.h"

#include <algorithm>

#include <asio/connect.hpp>
#include <asio/write.hpp>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include "net/tls/TcpAddress.h"
#include "net/tls/TlsCertificate.h"

namespace net {

TlsConnection::TlsConnection(asio::io_context& io, asio::ssl::context& tls, Listener& listener,
                             TransportConnectionId id, ReadLimits limits)
    : stream_(io, tls), listener_(&listener), id_(id), limits_(limits), bytesLeft_(limits.bytesPerPoll),
      messagesLeft_(limits.messagesPerPoll) {}

void TlsConnection::PinPeerFingerprint(std::string fingerprint) {
  pin_ = std::move(fingerprint);
  asio::error_code ignored;
  stream_.set_verify_mode(asio::ssl::verify_peer, ignored);
  stream_.set_verify_callback(
      [this](bool, asio::ssl::verify_context& context) {
        X509_STORE_CTX* store = context.native_handle();
        // Certificates above the leaf are not judged: the pin names the leaf.
        if (X509_STORE_CTX_get_error_depth(store) != 0) return true;
        const X509* certificate = X509_STORE_CTX_get_current_cert(store);
        shownFingerprint_ = certificate ? TlsCertificate::FingerprintOf(*certificate) : std::string();
        pinMismatch_ = shownFingerprint_ != pin_;
        return !pinMismatch_;
      },
      ignored);
}

void TlsConnection::Connect(const asio::ip::tcp::endpoint& endpoint) {
  remoteAddress_ = TcpAddressText(endpoint);
  state_ = State::Connecting;
  socket().async_connect(endpoint,
                         [self = shared_from_this()](const asio::error_code& error) { self->OnConnected(error); });
}

void TlsConnection::OnConnected(const asio::error_code& error) {
  if (state_ != State::Connecting) return;
  if (error) return Fail(ConnectError(error));
  BeginHandshake(asio::ssl::stream_base::client);
}

void TlsConnection::Accepted() {
  asio::error_code error;
  const asio::ip::tcp::endpoint peer = socket().remote_endpoint(error);
  if (!error) remoteAddress_ = TcpAddressText(peer);
  BeginHandshake(asio::ssl::stream_base::server);
}

void TlsConnection::BeginHandshake(asio::ssl::stream_base::handshake_type type) {
  state_ = State::Handshaking;
  asio::error_code ignored;
  socket().set_option(asio::ip::tcp::no_delay(true), ignored);
  stream_.async_handshake(type,
                          [self = shared_from_this()](const asio::error_code& error) { self->OnHandshake(error); });
}

void TlsConnection::OnHandshake(const asio::error_code& error) {
  if (state_ != State::Handshaking) return;
  if (error) return Fail(HandshakeError(error));
  if (!pin_.empty() && !PeerMatchesPin()) return Fail(PinMismatchError());
  state_ = State::Open;
  wasOpened_ = true;
  if (listener_) listener_->OnOpened(*this);
  if (state_ != State::Open) return;
  ContinueReading();
  StartWrite();
}

bool TlsConnection::PeerMatchesPin() {
  // Checked again after the handshake, whatever path the verification took.
  const X509* certificate = SSL_get0_peer_certificate(stream_.native_handle());
  shownFingerprint_ = certificate ? TlsCertificate::FingerprintOf(*certificate) : std::string();
  pinMismatch_ = shownFingerprint_ != pin_;
  return !pinMismatch_;
}

void TlsConnection::ReadNext() {
  if (reading_) return;
  // While closing, everything is read (and discarded) so the close is not turned into a reset.
  const std::size_t size = state_ == State::Open ? std::min(readBuffer_.size(), bytesLeft_) : readBuffer_.size();
  reading_ = true;
  stream_.async_read_some(asio::buffer(readBuffer_.data(), size),
                          [self = shared_from_this()](const asio::error_code& error, std::size_t size) {
                            self->OnRead(error, size);
                          });
}

void TlsConnection::OnRead(const asio::error_code& error, std::size_t size) {
  reading_ = false;
  if (state_ == State::Closed) return;
  if (error) {
    if (state_ == State::Closing) return Abort();
    return Fail(StreamError(error));
  }
  if (state_ == State::Open) {
    Spend(size, 0);
    unreadBegin_ = 0;
    unreadEnd_ = size;
    if (!DeliverUnread()) return;
  }
  ContinueReading();
}

bool TlsConnection::DeliverUnread() {
  std::size_t delivered = 0;
  unreadBegin_ += incoming_.FeedSome(std::span<const std::uint8_t>(readBuffer_.data() + unreadBegin_, unreadEnd_ - unreadBegin_),
                                     messagesLeft_, [this, &delivered](std::vector<std::uint8_t>&& message) {
                                       ++delivered;
                                       if (state_ == State::Open && listener_) listener_->OnMessage(*this, std::move(message));
                                     });
  Spend(0, delivered);
  if (incoming_.failed()) {
    Fail("the peer announced a message of " + std::to_string(incoming_.refusedLength()) + " bytes; the limit is " +
         std::to_string(kMaxMessageSize));
    return false;
  }
  if (unreadBegin_ == unreadEnd_) unreadBegin_ = unreadEnd_ = 0;
  return true;
}

void TlsConnection::ContinueReading() {
  if (state_ == State::Closing) return ReadNext();
  if (state_ != State::Open || reading_) return;
  // The next poll's budget, or the end of a write, reads on.
  if (unreadBegin_ < unreadEnd_ || bytesLeft_ == 0 || messagesLeft_ == 0) return;
  if (outgoing_.queuedBytes() > limits_.pauseAboveQueuedBytes) return;
  ReadNext();
}

void TlsConnection::Spend(std::size_t bytes, std::size_t messages) {
  if (bytes == 0 && messages == 0) return;
  bytesLeft_ -= std::min(bytes, bytesLeft_);
  messagesLeft_ -= std::min(messages, messagesLeft_);
  if (!budgetUsed_) {
    budgetUsed_ = true;
    if (listener_) listener_->OnReadBudgetUsed(*this);
  }
}

void TlsConnection::RefillReadBudget() {
  bytesLeft_ = limits_.bytesPerPoll;
  messagesLeft_ = limits_.messagesPerPoll;
  budgetUsed_ = false;
  if (state_ != State::Open) return;
  const auto self = shared_from_this();
  if (unreadBegin_ < unreadEnd_ && !DeliverUnread()) return;
  ContinueReading();
}

bool TlsConnection::Send(std::span<const std::uint8_t> message) {
  if (state_ == State::Closing || state_ == State::Closed) return false;
  if (message.size() > kMaxMessageSize) {
    const auto self = shared_from_this();
    Fail("a message of " + std::to_string(message.size()) + " bytes cannot be sent; the limit is " +
         std::to_string(kMaxMessageSize));
    return false;
  }
  if (outgoing_.queuedBytes() + FrameReader::kHeaderSize + message.size() > kMaxQueuedBytes) {
    const auto self = shared_from_this();
    Fail("the send queue is full (" + std::to_string(outgoing_.queuedBytes()) +
         " bytes waiting): the peer does not read fast enough");
    return false;
  }
  outgoing_.Append(message);
  if (awaitingFlush_) return false;
  awaitingFlush_ = true;
  return true;
}

void TlsConnection::Flush() {
  awaitingFlush_ = false;
  if (state_ == State::Open) StartWrite();
}

void TlsConnection::StartWrite() {
  const std::span<const std::uint8_t> bytes = outgoing_.BeginWrite();
  if (bytes.empty()) return;
  asio::async_write(stream_, asio::buffer(bytes.data(), bytes.size()),
                    [self = shared_from_this()](const asio::error_code& error, std::size_t) { self->OnWritten(error); });
}

void TlsConnection::OnWritten(const asio::error_code& error) {
  outgoing_.EndWrite();
  if (state_ == State::Closed) return;
  if (error) {
    if (state_ == State::Closing) return Abort();
    return Fail(StreamError(error));
  }
  ContinueWriting();
  // A send queue back under its bound lets reading go on.
  ContinueReading();
}

void TlsConnection::ContinueWriting() {
  if (outgoing_.pending()) return StartWrite();
  if (state_ == State::Closing) {
    // Whatever the peer answers to the TLS close, or if it fails, the socket closes.
    stream_.async_shutdown([self = shared_from_this()](const asio::error_code&) { self->Abort(); });
  }
}

void TlsConnection::Close() {
  if (state_ == State::Closing || state_ == State::Closed) return;
  if (state_ != State::Open) return Abort();
  state_ = State::Closing;
  if (!outgoing_.writing()) ContinueWriting();
}

void TlsConnection::Abort() {
  state_ = State::Closed;
  asio::error_code ignored;
  socket().close(ignored);
}

void TlsConnection::Fail(std::string error) {
  if (state_ == State::Closed) return;
  const bool report = state_ != State::Closing;
  Abort();
  if (report && listener_) listener_->OnClosed(*this, std::move(error));
}

std::string TlsConnection::ConnectError(const asio::error_code& error) const {
  if (error == asio::error::connection_refused) return "connection refused by " + remoteAddress_;
  if (error == asio::error::network_unreachable || error == asio::error::host_unreachable) {
    return "address " + remoteAddress_ + " is unreachable";
  }
  if (error == asio::error::timed_out) return "connecting to " + remoteAddress_ + " timed out";
  return "cannot connect to " + remoteAddress_ + ": " + error.message();
}

std::string TlsConnection::PinMismatchError() const {
  return "the server's certificate does not match the pinned fingerprint (pinned " + pin_ + ", shown " +
         (shownFingerprint_.empty() ? std::string("none") : shownFingerprint_) + ")";
}

std::string TlsConnection::HandshakeError(const asio::error_code& error) const {
  if (pinMismatch_) return PinMismatchError();
  if (error == asio::error::eof || error == asio::ssl::error::stream_truncated ||
      error == asio::error::connection_reset) {
    return "TLS handshake failed: the peer closed the connection";
  }
  return "TLS handshake failed: " + error.message();
}

std::string TlsConnection::StreamError(const asio::error_code& error) {
  if (error == asio::error::eof) return {};  // the peer's TLS close: an orderly end
  if (error == asio::ssl::error::stream_truncated) return "the peer closed the connection without a TLS close";
  if (error == asio::error::connection_reset || error == asio::error::broken_pipe ||
      error == asio::error::connection_aborted) {
    return "the connection was reset by the peer";
  }
  if (error == asio::error::timed_out) return "the connection timed out";
  if (error.category() == asio::error::get_ssl_category()) return "TLS error: " + error.message();
  return "connection error: " + error.message();
}

}  // namespace net
