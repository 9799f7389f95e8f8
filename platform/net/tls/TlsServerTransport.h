#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "net/Transport.h"
#include "net/tls/TlsClock.h"

namespace net {

struct TlsServerSettings {
  // The certificate (then any chain) and its unencrypted private key, as PEM files. Both empty: a
  // self-signed pair is generated at the first Start and kept in memory.
  std::string certificateFile;
  std::string privateKeyFile;
  // Subject common name and validity of a generated certificate.
  std::string commonName = "seka-server";
  std::chrono::hours validity{24 * 365};
  // When both are set, a generated pair is also written there (the key with mode 0600), so that a
  // restarted server can load it and keep its fingerprint.
  std::string generatedCertificateOutput;
  std::string generatedPrivateKeyOutput;
  // A peer that has not completed the TLS handshake by then is dropped, unreported.
  std::chrono::milliseconds handshakeTimeout{10'000};
  // How long a closing connection may take to send what was queued before it is cut.
  std::chrono::milliseconds closeTimeout{2'000};
  // What one poll reads from one connection at most, in bytes and in messages; the rest waits in
  // the kernel's buffers for the next poll. An honest client sends a few small messages a frame.
  std::size_t readBytesPerPoll = 64 * 1024;
  std::size_t readMessagesPerPoll = 64;
  // A connection with more than this waiting to be sent to it is not read until it takes some.
  std::size_t pauseReadingAboveQueuedBytes = 1 << 20;
  // How long one poll runs the ready handlers; what is still ready runs in the next poll.
  std::chrono::milliseconds pollTimeBudget{10};
  TlsClock clock;
  // Start of a generated certificate's validity; the system clock when empty.
  std::function<std::chrono::system_clock::time_point()> wallClock;
};

// The server transport over TCP with TLS 1.3: each connection is one TLS stream of messages,
// each framed as a 4-byte little-endian length and the message. A connection is reported once
// its handshake has completed. Poll does all the I/O: the messages sent to a connection since the
// previous poll (or Flush) leave in one write. Whatever the peers send, a poll reads at most its
// budget from each connection and runs handlers for at most its time budget; WaitAndPoll between
// two polls reads within what the last poll left of each budget.
class TlsServerTransport final : public ServerTransport {
 public:
  explicit TlsServerTransport(TlsServerSettings settings = {});
  ~TlsServerTransport() override;
  TlsServerTransport(const TlsServerTransport&) = delete;
  TlsServerTransport& operator=(const TlsServerTransport&) = delete;

  // Loads or generates the certificate on the first call (a failure there is returned too). The
  // address is numeric ("" listens on every IPv4 interface).
  bool Start(const std::string& address, std::uint16_t port, std::string& error) override;
  // Connections still send what was queued and close in an orderly way during later polls.
  void Stop() override;
  bool active() const override;
  std::uint16_t port() const override;

  void Send(TransportConnectionId connection, std::span<const std::uint8_t> message) override;
  // Sends what was queued for the connection, then closes it.
  void Disconnect(TransportConnectionId connection) override;
  std::string RemoteAddress(TransportConnectionId connection) const override;
  void Poll(std::vector<TransportEvent>& events) override;
  void Flush() override;
  void WaitAndPoll(std::chrono::steady_clock::time_point deadline, std::vector<TransportEvent>& events) override;

  // SHA-256 of the certificate's DER as 64 lowercase hex digits, what clients pin; empty until a
  // Start has loaded or generated the certificate.
  const std::string& fingerprint() const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace net
