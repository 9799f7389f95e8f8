/*
 * Drives one TLS stream as a state machine on the polling thread. Connect or Accepted leads
 * through BeginHandshake and Handshake to OnHandshake, which starts a read loop (ReadNext,
 * ReadSome, OnRead, Deliver) and a write loop (StartWrite, WriteSome, ContinueWriting). A step
 * that would block hands itself to AwaitSocket and runs again when the socket is ready. Failures
 * meet in Fail, which closes the socket and tells the listener, while Close and Abort end
 * silently. Handlers can arrive after the state has moved on, so the steps check state_ before
 * they act.
 */
#include "net/tls/TlsConnection.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

#include <asio/post.hpp>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include "net/tls/OpenSslError.h"
#include "net/tls/TcpAddress.h"
#include "net/tls/TlsCertificate.h"

namespace net {

namespace {

// EPIPE belongs here because writing to a connection the peer has dropped fails with it.
bool IsReset(int error) { return error == ECONNRESET || error == EPIPE || error == ECONNABORTED; }

}  // namespace

void TlsConnection::SslFree::operator()(SSL* ssl) const { SSL_free(ssl); }

TlsConnection::TlsConnection(asio::io_context& io, asio::ssl::context& tls, ReadBuffer& readBuffer, Listener& listener,
                             TransportConnectionId id, ReadLimits limits)
    : socket_(io), tls_(tls.native_handle()), listener_(&listener), id_(id), limits_(limits),
      bytesLeft_(limits.bytesPerPoll), messagesLeft_(limits.messagesPerPoll), readBuffer_(readBuffer) {}

// Compared as a plain string, so it must be lowercase; an empty pin turns the certificate check
// off.
void TlsConnection::PinPeerFingerprint(std::string fingerprint) { pin_ = std::move(fingerprint); }

void TlsConnection::Connect(const asio::ip::tcp::endpoint& endpoint) {
  remoteAddress_ = TcpAddressText(endpoint);
  state_ = State::Connecting;
  socket_.async_connect(endpoint, [self = shared_from_this()](const asio::error_code& error) { self->OnConnected(error); });
}

void TlsConnection::OnConnected(const asio::error_code& error) {
  // Abort closes the socket, which completes a pending connect with an error; by then the state is
  // Closed and there is nothing to report.
  if (state_ != State::Connecting) return;
  if (error) return Fail(ConnectError(error));
  BeginHandshake(false);
}

void TlsConnection::Accepted() {
  asio::error_code error;
  const asio::ip::tcp::endpoint peer = socket_.remote_endpoint(error);
  // If the peer's address cannot be read, it stays empty and the handshake goes ahead.
  if (!error) remoteAddress_ = TcpAddressText(peer);
  BeginHandshake(true);
}

void TlsConnection::BeginHandshake(bool asServer) {
  state_ = State::Handshaking;
  asio::error_code ignored;
  // Small messages should not wait for earlier ones to be acknowledged; failing to set this costs
  // only latency.
  socket_.set_option(asio::ip::tcp::no_delay(true), ignored);
  asio::error_code error;
  // OpenSSL uses the descriptor directly: on a blocking socket one call could stall the polling
  // thread and every connection on it.
  socket_.non_blocking(true, error);
  if (error) return Fail("TLS handshake failed: " + error.message());
  ssl_.reset(SSL_new(tls_));
  BIO* bio = ssl_ ? socketBio_.Open(socket_.native_handle()) : nullptr;
  if (!bio) return Fail("TLS handshake failed: " + TakeOpenSslError());
  // With the same BIO for both directions, the SSL takes over a single reference.
  SSL_set_bio(ssl_.get(), bio, bio);
  // VerifyPeer is static and finds its connection through this pointer.
  SSL_set_app_data(ssl_.get(), this);
  // One receive takes every record the kernel holds, not a header and then its body.
  SSL_set_read_ahead(ssl_.get(), 1);
  if (!pin_.empty()) SSL_set_verify(ssl_.get(), SSL_VERIFY_PEER, &TlsConnection::VerifyPeer);
  if (asServer) {
    SSL_set_accept_state(ssl_.get());
  } else {
    SSL_set_connect_state(ssl_.get());
  }
  Handshake();
}

void TlsConnection::BeginCall() {
  // SSL_get_error also looks at the thread's error queue, which all connections here share: a
  // leftover entry would make a plain "would block" look like a failure.
  ERR_clear_error();
  socketBio_.ClearFailure();
}

bool TlsConnection::AwaitSocket(int result, Step step, int& sslError) {
  sslError = SSL_get_error(ssl_.get(), result);
  asio::socket_base::wait_type wait;
  // The wait follows what OpenSSL asks for, not the kind of step: a write may first need to read.
  // The wait's own error is ignored, as the repeated step meets the same trouble and reports it.
  if (sslError == SSL_ERROR_WANT_READ) {
    wait = asio::socket_base::wait_read;
  } else if (sslError == SSL_ERROR_WANT_WRITE) {
    wait = asio::socket_base::wait_write;
  } else {
    return false;
  }
  // OpenSSL saw the socket would block, so its next readiness is a new edge the reactor reports.
  socket_.async_wait(wait, [self = shared_from_this(), step](const asio::error_code&) {
    if (self->state_ != State::Closed) ((*self).*step)();
  });
  return true;
}

void TlsConnection::Handshake() {
  if (state_ != State::Handshaking) return;
  BeginCall();
  const int result = SSL_do_handshake(ssl_.get());
  if (result == 1) return OnHandshake();
  int sslError = 0;
  if (!AwaitSocket(result, &TlsConnection::Handshake, sslError)) Fail(HandshakeError(sslError));
}

void TlsConnection::OnHandshake() {
  // Checked before the state becomes Open, so the listener never hears of a server with the wrong
  // certificate.
  if (!pin_.empty() && !PeerMatchesPin()) return Fail(PinMismatchError());
  state_ = State::Open;
  wasOpened_ = true;
  if (listener_) listener_->OnOpened(*this);
  // The listener may have closed the connection from within OnOpened.
  if (state_ != State::Open) return;
  ContinueReading();
  // Sends the messages queued while connecting.
  StartWrite();
}

// Replaces OpenSSL's verdict on the leaf with the pin comparison, so a self-signed certificate
// passes if its fingerprint matches. Returning 0 ends the handshake.
int TlsConnection::VerifyPeer(int, X509_STORE_CTX* store) {
  // Certificates above the leaf are not judged: the pin names the leaf.
  if (X509_STORE_CTX_get_error_depth(store) != 0) return 1;
  const auto* ssl = static_cast<const SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
  auto* self = static_cast<TlsConnection*>(SSL_get_app_data(ssl));
  const X509* certificate = X509_STORE_CTX_get_current_cert(store);
  self->shownFingerprint_ = certificate ? TlsCertificate::FingerprintOf(*certificate) : std::string();
  // Remembered for HandshakeError, since OpenSSL itself would report only a general verification
  // failure.
  self->pinMismatch_ = self->shownFingerprint_ != self->pin_;
  return self->pinMismatch_ ? 0 : 1;
}

bool TlsConnection::PeerMatchesPin() {
  // Checked again after the handshake, whatever path the verification took.
  const X509* certificate = SSL_get0_peer_certificate(ssl_.get());
  // The certificate is borrowed from the SSL and must not be freed. Having none counts as a
  // mismatch, as an empty text cannot equal a set pin.
  shownFingerprint_ = certificate ? TlsCertificate::FingerprintOf(*certificate) : std::string();
  pinMismatch_ = shownFingerprint_ != pin_;
  return !pinMismatch_;
}

void TlsConnection::ReadNext() {
  // reading_ is true while a ReadSome is posted or waits for the socket, so there is at most one
  // read under way.
  if (reading_) return;
  reading_ = true;
  // Each read is a handler of its own, as a socket read would be: a peer that keeps sending is
  // bounded by the poll's handler count and time, not read without end in one call.
  asio::post(socket_.get_executor(), [self = shared_from_this()] { self->ReadSome(); });
}

void TlsConnection::ReadSome() {
  // Cleared first, so that ContinueReading can post the next read after this one.
  reading_ = false;
  if (state_ != State::Open && state_ != State::Closing) return;
  // While closing, everything is read (and discarded) so the close is not turned into a reset.
  const std::size_t size = state_ == State::Open ? std::min(readBuffer_.size(), bytesLeft_) : readBuffer_.size();
  BeginCall();
  std::size_t read = 0;
  const int result = SSL_read_ex(ssl_.get(), readBuffer_.data(), size, &read);
  if (result == 1) return OnRead(read);
  int sslError = 0;
  if (AwaitSocket(result, &TlsConnection::ReadSome, sslError)) {
    // The wait will run ReadSome again, so a read still counts as under way.
    reading_ = true;
    return;
  }
  // While closing, the peer's TLS close and a read failure both just finish the job.
  if (state_ == State::Closing) return Abort();
  Fail(StreamError(sslError));
}

void TlsConnection::OnRead(std::size_t size) {
  if (state_ == State::Open) {
    // Spent before delivery, so the listener hears OnReadBudgetUsed before the messages of this
    // read.
    Spend(size, 0);
    if (!Deliver(std::span<const std::uint8_t>(readBuffer_.data(), size))) return;
  }
  ContinueReading();
}

bool TlsConnection::Deliver(std::span<const std::uint8_t> bytes) {
  std::size_t delivered = 0;
  // The state is looked at for each message: if the listener closes the connection in one
  // OnMessage, the later messages of the same read are dropped. With two messages left in the
  // budget and three in the bytes, the third waits in unread_.
  const std::size_t taken = incoming_.FeedSome(bytes, messagesLeft_, [this, &delivered](std::vector<std::uint8_t>&& message) {
    ++delivered;
    if (state_ == State::Open && listener_) listener_->OnMessage(*this, std::move(message));
  });
  Spend(0, delivered);
  if (incoming_.failed()) {
    Fail("the peer announced a message of " + std::to_string(incoming_.refusedLength()) + " bytes; the limit is " +
         std::to_string(kMaxMessageSize));
    return false;
  }
  // The shared buffer is the next read's: the rest waits here (`bytes` may be unread_ itself).
  std::vector<std::uint8_t> rest(bytes.begin() + static_cast<std::ptrdiff_t>(taken), bytes.end());
  unread_ = std::move(rest);
  return true;
}

void TlsConnection::ContinueReading() {
  // Neither the budget nor the send queue holds up a closing connection, whose input is discarded
  // anyway.
  if (state_ == State::Closing) return ReadNext();
  if (state_ != State::Open || reading_) return;
  // The next poll's budget, or the end of a write, reads on.
  if (!unread_.empty() || bytesLeft_ == 0 || messagesLeft_ == 0) return;
  // The bound itself still allows reading: with a limit of 1000, reading goes on at 1000 queued
  // bytes and pauses at 1001.
  if (outgoing_.queuedBytes() > limits_.pauseAboveQueuedBytes) return;
  ReadNext();
}

void TlsConnection::Spend(std::size_t bytes, std::size_t messages) {
  if (bytes == 0 && messages == 0) return;
  // Clamped, because the counters are unsigned and would wrap around below zero.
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
  // Reset before Deliver, so that spending in it is reported again and the next poll refills too.
  budgetUsed_ = false;
  if (state_ != State::Open) return;
  // Deliver calls the listener, which may release its reference while this method still needs the
  // object.
  const auto self = shared_from_this();
  // Held-back bytes come before any new read, which keeps the messages in stream order.
  if (!unread_.empty() && !Deliver(unread_)) return;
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
  // Checked before the message is added and with its header counted, so the queue can reach
  // kMaxQueuedBytes but not pass it.
  if (outgoing_.queuedBytes() + FrameReader::kHeaderSize + message.size() > kMaxQueuedBytes) {
    const auto self = shared_from_this();
    Fail("the send queue is full (" + std::to_string(outgoing_.queuedBytes()) +
         " bytes waiting): the peer does not read fast enough");
    return false;
  }
  outgoing_.Append(message);
  // Three Sends in a row return true, false, false, and the first one after a Flush returns true
  // again, so the caller can note a connection for flushing just once.
  if (awaitingFlush_) return false;
  awaitingFlush_ = true;
  return true;
}

void TlsConnection::Flush() {
  awaitingFlush_ = false;
  // Before the connection is open the messages stay queued, and OnHandshake sends them.
  if (state_ == State::Open) StartWrite();
}

void TlsConnection::StartWrite() {
  // A write in flight goes on by itself, and takes what was queued since once it is done.
  if (outgoing_.writing()) return;
  writing_ = outgoing_.BeginWrite();
  if (writing_.empty()) return;
  WriteSome();
}

void TlsConnection::WriteSome() {
  if (state_ != State::Open && state_ != State::Closing) return;
  BeginCall();
  std::size_t written = 0;
  const int result = SSL_write_ex(ssl_.get(), writing_.data(), writing_.size(), &written);
  int sslError = 0;
  if (result != 1 && AwaitSocket(result, &TlsConnection::WriteSome, sslError)) return;
  writing_ = {};
  outgoing_.EndWrite();
  // The write is ended on failure as well; a closing connection then goes quietly, as its
  // transport has already let go of it.
  if (result != 1) {
    if (state_ == State::Closing) return Abort();
    return Fail(StreamError(sslError));
  }
  ContinueWriting();
  // A send queue back under its bound lets reading go on.
  ContinueReading();
}

void TlsConnection::ContinueWriting() {
  // The TLS close must come last, since nothing can be sent after it.
  if (outgoing_.pending()) return StartWrite();
  if (state_ == State::Closing) SendClose();
}

void TlsConnection::SendClose() {
  if (state_ != State::Closing) return;
  BeginCall();
  const int result = SSL_shutdown(ssl_.get());
  // Both closes done; or ours is sent, and reading on meets the peer's answer or the end.
  if (result == 1) return Abort();
  // The peer's close then makes ReadSome fail in the Closing state, which ends in Abort.
  if (result == 0) return ContinueReading();
  int sslError = 0;
  if (!AwaitSocket(result, &TlsConnection::SendClose, sslError)) Abort();
}

void TlsConnection::Close() {
  if (state_ == State::Closing || state_ == State::Closed) return;
  // Without a finished handshake there is no TLS stream to close, and queued messages cannot go
  // out.
  if (state_ != State::Open) return Abort();
  state_ = State::Closing;
  // A write in flight reaches ContinueWriting by itself when it is done.
  if (!outgoing_.writing()) ContinueWriting();
}

void TlsConnection::Abort() {
  // Set before the socket closes, so that handlers the close cancels find the connection finished.
  state_ = State::Closed;
  asio::error_code ignored;
  socket_.close(ignored);
  ERR_clear_error();
}

void TlsConnection::Fail(std::string error) {
  if (state_ == State::Closed) return;
  // Taken before Abort overwrites the state.
  const bool report = state_ != State::Closing;
  Abort();
  // The listener is called last, as it may release this connection.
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

std::string TlsConnection::HandshakeError(int sslError) {
  // Asked first, as a refused certificate would otherwise appear as a general TLS error.
  if (pinMismatch_) return PinMismatchError();
  const int system = socketBio_.lastError();
  if (sslError == SSL_ERROR_ZERO_RETURN || socketBio_.sawEnd() || IsReset(system)) {
    return "TLS handshake failed: the peer closed the connection";
  }
  if (system != 0) return "TLS handshake failed: " + std::generic_category().message(system);
  return "TLS handshake failed: " + TakeOpenSslError();
}

std::string TlsConnection::StreamError(int sslError) {
  if (sslError == SSL_ERROR_ZERO_RETURN) return {};  // the peer's TLS close: an orderly end
  // The socket's own error names the cause more exactly than OpenSSL's code, so OpenSSL's text is
  // the last resort.
  const int system = socketBio_.lastError();
  if (IsReset(system)) return "the connection was reset by the peer";
  if (system == ETIMEDOUT) return "the connection timed out";
  if (system != 0) return "connection error: " + std::generic_category().message(system);
  if (socketBio_.sawEnd()) return "the peer closed the connection without a TLS close";
  return "TLS error: " + TakeOpenSslError();
}

}  // namespace net
