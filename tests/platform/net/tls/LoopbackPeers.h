#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/ssl/context.hpp>
#include <asio/ssl/stream.hpp>

// Test peers over loopback sockets. Each owns its I/O context and does its I/O only in Poll, so a
// test drives it in the same loop as the transports and can drop it at any time.

namespace net::testing {

// Forwards one TCP connection to a target port and records the bytes in both directions. Each
// read takes at most `chunk` bytes, and each is written on at once, so a small chunk splits the
// TLS records anywhere across the receiver's reads.
class RecordingRelay {
 public:
  explicit RecordingRelay(std::uint16_t targetPort, std::size_t chunk = 16 * 1024);
  std::uint16_t port() const { return port_; }
  void Poll() { io_.poll(); }

  const std::string& clientToServer() const { return recorded_[0]; }
  const std::string& serverToClient() const { return recorded_[1]; }
  // Once `bytes` have gone from the client to the server in all, forwards nothing more and closes
  // both sockets, as a peer that dies mid-record.
  void CutAfter(std::size_t bytes) { cutAfter_ = bytes; }

 private:
  void Pump(int direction);
  void Cut();

  asio::io_context io_;
  asio::ip::tcp::acceptor acceptor_;
  asio::ip::tcp::socket sockets_[2];  // [0] the client side, [1] the server side
  std::array<std::array<char, 16 * 1024>, 2> buffers_;
  std::string recorded_[2];
  std::uint16_t port_;
  std::uint16_t targetPort_;
  std::size_t chunk_;
  std::size_t cutAfter_ = SIZE_MAX;
};

// A TLS client that checks nothing and writes whatever bytes it is given, frame or not; it
// offers TLS versions up to `maxVersion` (an OpenSSL version number, 0 for the newest).
class RawTlsClient {
 public:
  explicit RawTlsClient(std::uint16_t serverPort, int maxVersion = 0);
  void Poll() { io_.poll(); }
  void Write(std::vector<std::uint8_t> bytes);
  // Asks the server to change its keys, with our own next record.
  void RequestKeyUpdate();

  bool handshaken() const { return handshaken_; }
  bool closed() const { return closed_; }
  // The plaintext the server sent.
  const std::string& received() const { return received_; }

 private:
  void ReadNext();

  asio::io_context io_;
  asio::ssl::context tls_;
  asio::ssl::stream<asio::ip::tcp::socket> stream_;
  std::vector<std::uint8_t> written_;
  std::string received_;
  std::array<char, 4096> buffer_;
  bool handshaken_ = false;
  bool closed_ = false;
};

// A TLS client that, once its handshake is done, writes the same bytes again and again as fast as
// the server takes them and reads nothing until told to: a peer that floods and never reads.
// Polling runs a bounded number of its handlers, so a server that reads everything at once
// cannot keep the test's loop inside one flooder.
class FloodingTlsClient {
 public:
  FloodingTlsClient(std::uint16_t serverPort, std::vector<std::uint8_t> chunk);
  void Poll();
  // From now on, counts what the server sends.
  void StartReading();

  bool handshaken() const { return handshaken_; }
  bool closed() const { return closed_; }
  std::size_t bytesWritten() const { return written_; }
  std::size_t bytesReceived() const { return received_; }

 private:
  void WriteNext();
  void ReadNext();

  asio::io_context io_;
  asio::ssl::context tls_;
  asio::ssl::stream<asio::ip::tcp::socket> stream_;
  std::vector<std::uint8_t> chunk_;
  std::array<char, 4096> buffer_;
  std::size_t written_ = 0;
  std::size_t received_ = 0;
  bool handshaken_ = false;
  bool closed_ = false;
};

// A plain TCP peer: connects and sends nothing, or (as a server) accepts and answers with fixed
// bytes, or with nothing. Either way it notices when the other side closes.
class PlainTcpPeer {
 public:
  static std::unique_ptr<PlainTcpPeer> Connecting(std::uint16_t port);
  static std::unique_ptr<PlainTcpPeer> Listening(std::string reply);

  std::uint16_t port() const { return port_; }
  void Poll() { io_.poll(); }
  bool accepted() const { return accepted_; }
  bool closed() const { return closed_; }

 private:
  PlainTcpPeer();
  void ReadNext();

  asio::io_context io_;
  asio::ip::tcp::acceptor acceptor_;
  asio::ip::tcp::socket socket_;
  std::string reply_;
  std::array<char, 4096> buffer_;
  std::uint16_t port_ = 0;
  bool accepted_ = false;
  bool closed_ = false;
};

// A fresh directory, removed with everything in it.
class TempDirectory {
 public:
  TempDirectory();
  ~TempDirectory();
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// A port nothing listens on: bound once, then released.
std::uint16_t UnusedPort();

}  // namespace net::testing
