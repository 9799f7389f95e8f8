/*
 * Implements the loopback peers as chains of asynchronous operations: each completion handler
 * starts the next one, and they run only while the test polls the peer's I/O context. The TLS
 * clients connect, shake hands and then read or write in a loop; the relay pumps bytes between two
 * sockets; the plain peer connects or accepts and then reads. Failures are not thrown but end the
 * chain, and most peers record them in a closed flag. Handlers refer to members of their peer, so
 * buffers and flags live in the object and not on the stack.
 */
#include "LoopbackPeers.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <stdexcept>

#include <asio/connect.hpp>
#include <asio/write.hpp>
#include <openssl/ssl.h>

namespace net::testing {

namespace {

// Port 0 lets the system choose a free port at the bind; local_endpoint then tells which.
const asio::ip::tcp::endpoint kLoopbackAnyPort(asio::ip::address_v4::loopback(), 0);

// Reads until the stream fails, then marks it closed; keeps what it read in `received`, if given.
template <typename Stream>
void ReadUntilClosed(Stream& stream, std::array<char, 4096>& buffer, bool& closed, std::string* received = nullptr) {
  // The lambda holds references, so stream, buffer and flag must outlive the pending read. An
  // orderly end of the stream arrives as an error too, so `closed` covers both.
  stream.async_read_some(asio::buffer(buffer), [&stream, &buffer, &closed, received](const asio::error_code& error, std::size_t size) {
    if (error) {
      closed = true;
      return;
    }
    // Copy first: the next read overwrites the same buffer.
    if (received) received->append(buffer.data(), size);
    ReadUntilClosed(stream, buffer, closed, received);
  });
}

// Connects to the loopback port and shakes hands; marks the stream closed on any failure, or
// handshaken before calling `next`.
void ConnectAndHandshake(asio::ssl::stream<asio::ip::tcp::socket>& stream, std::uint16_t port, bool& handshaken, bool& closed,
                         std::function<void()> next) {
  stream.next_layer().async_connect({asio::ip::address_v4::loopback(), port}, [&stream, &handshaken, &closed, next](const asio::error_code& error) {
    if (error) {
      closed = true;
      return;
    }
    stream.async_handshake(asio::ssl::stream_base::client, [&handshaken, &closed, next](const asio::error_code& handshakeError) {
      if (handshakeError) {
        closed = true;
        return;
      }
      handshaken = true;
      next();
    });
  });
}

}  // namespace

// A read never exceeds the buffer: a `chunk` of 100,000 becomes 16,384. The relay accepts one
// client and connects to the target only then, and no bytes are read until both sides are up.
RecordingRelay::RecordingRelay(std::uint16_t targetPort, std::size_t chunk)
    : acceptor_(io_, kLoopbackAnyPort), sockets_{asio::ip::tcp::socket(io_), asio::ip::tcp::socket(io_)},
      port_(acceptor_.local_endpoint().port()), targetPort_(targetPort), chunk_(std::min(chunk, buffers_[0].size())) {
  acceptor_.async_accept(sockets_[0], [this](const asio::error_code& error) {
    if (error) return;
    sockets_[1].async_connect({asio::ip::address_v4::loopback(), targetPort_}, [this](const asio::error_code& connectError) {
      if (connectError) return;
      Pump(0);
      Pump(1);
    });
  });
}

// `direction` is the index of the socket read from; 1 - direction is the one written to. The next
// read starts only after the write has finished, because both use the same buffer.
void RecordingRelay::Pump(int direction) {
  sockets_[direction].async_read_some(asio::buffer(buffers_[direction].data(), chunk_), [this, direction](const asio::error_code& error, std::size_t size) {
    asio::ip::tcp::socket& to = sockets_[1 - direction];
    if (error) {
      asio::error_code ignored;
      // Passes the end of one direction on as a half-close, so the other direction can still
      // finish.
      to.shutdown(asio::socket_base::shutdown_send, ignored);
      return;
    }
    bool cut = false;
    // Only the client's bytes count. With a limit of 100 and 90 recorded, a read of 30 is trimmed
    // to 10 and marked as the last.
    if (direction == 0 && recorded_[0].size() + size >= cutAfter_) {
      size = cutAfter_ - recorded_[0].size();
      cut = true;
    }
    recorded_[direction].append(buffers_[direction].data(), size);
    asio::async_write(to, asio::buffer(buffers_[direction].data(), size), [this, direction, cut](const asio::error_code& writeError, std::size_t) {
      // Cutting here, after the write, hands over the bytes up to the limit before the sockets
      // close.
      if (cut) return Cut();
      if (!writeError) Pump(direction);
    });
  });
}

void RecordingRelay::Cut() {
  asio::error_code ignored;
  for (asio::ip::tcp::socket& socket : sockets_) socket.close(ignored);
}

RawTlsClient::RawTlsClient(std::uint16_t serverPort, int maxVersion)
    : tls_(asio::ssl::context::tls_client), stream_(io_, tls_) {
  // Must be set before the handshake, which negotiates the version.
  SSL_set_max_proto_version(stream_.native_handle(), maxVersion);
  stream_.set_verify_mode(asio::ssl::verify_none);
  ConnectAndHandshake(stream_, serverPort, handshaken_, closed_, [this] { ReadNext(); });
}

void RawTlsClient::Write(std::vector<std::uint8_t> bytes) {
  // asio does not copy the buffer, so the bytes are kept in a member until the write ends. Start
  // another Write only after that.
  written_ = std::move(bytes);
  asio::async_write(stream_, asio::buffer(written_), [](const asio::error_code&, std::size_t) {});
}

void RawTlsClient::RequestKeyUpdate() { SSL_key_update(stream_.native_handle(), SSL_KEY_UPDATE_REQUESTED); }

void RawTlsClient::ReadNext() { ReadUntilClosed(stream_, buffer_, closed_, &received_); }

FloodingTlsClient::FloodingTlsClient(std::uint16_t serverPort, std::vector<std::uint8_t> chunk)
    : tls_(asio::ssl::context::tls_client), stream_(io_, tls_), chunk_(std::move(chunk)) {
  stream_.set_verify_mode(asio::ssl::verify_none);
  ConnectAndHandshake(stream_, serverPort, handshaken_, closed_, [this] { WriteNext(); });
}

void FloodingTlsClient::Poll() {
  // poll_one runs at most one ready handler and returns 0 when none is ready, so a turn ends after
  // 64 handlers or earlier when idle.
  for (int i = 0; i < 64 && io_.poll_one() != 0; ++i) {
  }
}

void FloodingTlsClient::WriteNext() {
  asio::async_write(stream_, asio::buffer(chunk_), [this](const asio::error_code& error, std::size_t size) {
    // Counted before the error check, so the part of a chunk written before a failure is included.
    written_ += size;
    if (error) {
      closed_ = true;
      return;
    }
    WriteNext();
  });
}

// Call it once: a second call would start another read into the same buffer.
void FloodingTlsClient::StartReading() { ReadNext(); }

void FloodingTlsClient::ReadNext() {
  stream_.async_read_some(asio::buffer(buffer_), [this](const asio::error_code& error, std::size_t size) {
    received_ += size;
    if (error) {
      closed_ = true;
      return;
    }
    ReadNext();
  });
}

PlainTcpPeer::PlainTcpPeer() : acceptor_(io_), socket_(io_) {}

std::unique_ptr<PlainTcpPeer> PlainTcpPeer::Connecting(std::uint16_t port) {
  // make_unique cannot reach the private constructor. The handlers keep the raw pointer, which
  // stays valid when the unique_ptr moves to the caller.
  std::unique_ptr<PlainTcpPeer> peer(new PlainTcpPeer());
  PlainTcpPeer* self = peer.get();
  peer->socket_.async_connect({asio::ip::address_v4::loopback(), port}, [self](const asio::error_code& error) {
    if (error) {
      self->closed_ = true;
      return;
    }
    self->ReadNext();
  });
  return peer;
}

std::unique_ptr<PlainTcpPeer> PlainTcpPeer::Listening(std::string reply) {
  std::unique_ptr<PlainTcpPeer> peer(new PlainTcpPeer());
  PlainTcpPeer* self = peer.get();
  peer->reply_ = std::move(reply);
  peer->acceptor_ = asio::ip::tcp::acceptor(peer->io_, kLoopbackAnyPort);
  peer->port_ = peer->acceptor_.local_endpoint().port();
  peer->acceptor_.async_accept(peer->socket_, [self](const asio::error_code& error) {
    if (error) return;
    self->accepted_ = true;
    // An empty reply is skipped, giving a server that accepts and stays silent. `reply_` is a
    // member because the write reads from it later.
    if (!self->reply_.empty()) asio::async_write(self->socket_, asio::buffer(self->reply_), [](const asio::error_code&, std::size_t) {});
    self->ReadNext();
  });
  return peer;
}

void PlainTcpPeer::ReadNext() { ReadUntilClosed(socket_, buffer_, closed_); }

TempDirectory::TempDirectory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "net_tls_test_XXXXXX").string();
  // mkdtemp replaces the X's in place, so `pattern` holds the real name afterwards.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDirectory::~TempDirectory() {
  // The overload with an error code does not throw on a failed removal, which in a destructor
  // would end the process.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::uint16_t UnusedPort() {
  asio::io_context io;
  asio::ip::tcp::acceptor acceptor(io, kLoopbackAnyPort);
  return acceptor.local_endpoint().port();
}

}  // namespace net::testing
