#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/ssl/context.hpp>
#include <openssl/types.h>

#include "net/Transport.h"
#include "net/tls/FrameQueue.h"
#include "net/tls/FrameReader.h"
#include "net/tls/SocketBio.h"

namespace net {

// What one poll of the transport reads from the peer at most. Once a bound is reached, reading
// waits for the next poll, and the rest stays in the kernel's buffers (so the peer's sending
// slows down, not the frame loop); reading waits too while more than `pauseAboveQueuedBytes`
// wait to be sent to the peer, so a peer that does not read gets no more answers. Unbounded
// by default.
struct TlsReadLimits {
  std::size_t bytesPerPoll = SIZE_MAX;
  std::size_t messagesPerPoll = SIZE_MAX;
  std::size_t pauseAboveQueuedBytes = SIZE_MAX;
};

// One TLS stream carrying framed messages, shared by the server and the client transport:
// connect or accept, handshake, a read loop that cuts messages out of the stream, and a write
// loop that sends everything queued in as few TLS writes as possible. OpenSSL reads and writes
// the non-blocking socket itself, and the I/O context only says when the socket is ready: no
// copy of the stream is buffered between the two, so an idle connection holds little more than
// its TLS state (OpenSSL gives its record buffers back between records). Its pending
// asynchronous operations keep it alive, so its transport may drop it at any time.
class TlsConnection : public std::enable_shared_from_this<TlsConnection> {
 public:
  // What a connection reports to its transport: from the I/O context's handlers, and from Send
  // when a message cannot be queued. A connection belongs to one thread, the polling one.
  class Listener {
   public:
    virtual void OnOpened(TlsConnection& connection) = 0;
    virtual void OnMessage(TlsConnection& connection, std::vector<std::uint8_t>&& message) = 0;
    // Once, when the connection fails or the peer closes it (an empty error for the peer's
    // orderly close); never after Close, Abort or Detach.
    virtual void OnClosed(TlsConnection& connection, std::string error) = 0;
    // The connection has begun spending the read budget of this poll: the transport refills it
    // at the next poll (RefillReadBudget). Once per refill.
    virtual void OnReadBudgetUsed(TlsConnection&) {}

   protected:
    ~Listener() = default;
  };

  using ReadLimits = TlsReadLimits;
  // Where a read puts what it decrypted, shared by the connections of one I/O context (they run on
  // one thread, and a read hands everything on before it returns): a record at a time.
  using ReadBuffer = std::array<std::uint8_t, 16 * 1024>;

  // `readBuffer` lives as long as `io`, whose handlers are the only ones to read.
  TlsConnection(asio::io_context& io, asio::ssl::context& tls, ReadBuffer& readBuffer, Listener& listener,
                TransportConnectionId id, ReadLimits limits = {});

  TransportConnectionId id() const { return id_; }
  // "ip:port" of the peer, once connecting or accepted.
  const std::string& remoteAddress() const { return remoteAddress_; }
  bool connecting() const { return state_ == State::Connecting || state_ == State::Handshaking; }
  bool open() const { return state_ == State::Open; }
  bool finished() const { return state_ == State::Closed; }
  // The handshake completed at some point (its transport reported the connection).
  bool wasOpened() const { return wasOpened_; }

  // Client side, before Connect: only a server whose certificate has this fingerprint (64
  // lowercase hex digits) is accepted. Chain and host name are not checked: the pin is the identity.
  void PinPeerFingerprint(std::string fingerprint);
  // Client side: TCP connect, then the client handshake.
  void Connect(const asio::ip::tcp::endpoint& endpoint);

  // Server side: the socket to accept into, and the call that begins the server handshake.
  asio::ip::tcp::socket& socket() { return socket_; }
  void Accepted();

  // Queues one message, sent at the next Flush once the connection is open. Returns true when
  // the connection has just begun waiting for a Flush. A message over kMaxMessageSize, or one
  // that would make more than kMaxQueuedBytes wait, fails the connection instead: a reliable
  // channel cannot skip a message, and a peer that stops reading must not grow the queue for ever.
  bool Send(std::span<const std::uint8_t> message);
  static constexpr std::size_t kMaxQueuedBytes = 16 * kMaxMessageSize;
  // Starts writing everything queued, unless a write is in flight (its completion goes on).
  void Flush();

  // Orderly and silent: what is queued still goes out, then the TLS close, then the socket closes.
  void Close();
  // Closes the socket now; silent.
  void Abort();
  // No more reports: the listener is going away.
  void Detach() { listener_ = nullptr; }

  // A new poll: the read budget is whole again, and reading goes on where the budget stopped it.
  void RefillReadBudget();

 private:
  enum class State { Idle, Connecting, Handshaking, Open, Closing, Closed };
  using Step = void (TlsConnection::*)();
  struct SslFree {
    void operator()(SSL* ssl) const;
  };

  void OnConnected(const asio::error_code& error);
  void BeginHandshake(bool asServer);
  // Each step makes one OpenSSL call and, when the socket is not ready for it, waits and runs again.
  void Handshake();
  void OnHandshake();
  static int VerifyPeer(int preverified, X509_STORE_CTX* store);
  bool PeerMatchesPin();
  void ReadNext();
  void ReadSome();
  void OnRead(std::size_t size);
  // Hands `bytes` to the listener as messages, within the budget, and keeps what the budget leaves
  // for the next poll; false when the stream failed.
  bool Deliver(std::span<const std::uint8_t> bytes);
  // Reads on unless the budget is spent, received bytes still wait, or the send queue is over its bound.
  void ContinueReading();
  void Spend(std::size_t bytes, std::size_t messages);
  void StartWrite();
  void WriteSome();
  // After a write: the next one, or the TLS close once a closing connection has sent everything.
  void ContinueWriting();
  void SendClose();
  // The OpenSSL call that returned `result` could not finish: waits for the socket and runs `step`
  // again; false when the call failed instead (`sslError` says how).
  bool AwaitSocket(int result, Step step, int& sslError);
  // Clears what an earlier call left behind, so the next call's failure is its own.
  void BeginCall();
  void Fail(std::string error);

  std::string ConnectError(const asio::error_code& error) const;
  std::string HandshakeError(int sslError);
  std::string PinMismatchError() const;
  std::string StreamError(int sslError);

  asio::ip::tcp::socket socket_;
  SSL_CTX* tls_;
  // Before the SSL, which reads and writes through it.
  SocketBio socketBio_;
  std::unique_ptr<SSL, SslFree> ssl_;
  Listener* listener_;
  TransportConnectionId id_;
  State state_ = State::Idle;
  std::string remoteAddress_;
  std::string pin_;
  std::string shownFingerprint_;
  bool pinMismatch_ = false;
  bool awaitingFlush_ = false;
  bool wasOpened_ = false;
  FrameQueue outgoing_;
  // What the write in flight sends: OpenSSL expects the same bytes again until it has taken them.
  std::span<const std::uint8_t> writing_;
  FrameReader incoming_;
  ReadLimits limits_;
  std::size_t bytesLeft_;
  std::size_t messagesLeft_;
  bool budgetUsed_ = false;
  bool reading_ = false;
  ReadBuffer& readBuffer_;
  // Received, not yet cut into messages: empty but when the message budget of a poll ran out.
  std::vector<std::uint8_t> unread_;
};

}  // namespace net
