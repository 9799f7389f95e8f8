#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "net/Transport.h"
#include "net/tls/TlsClock.h"

namespace net {

class TlsClientGroup;

struct TlsClientSettings {
  // SHA-256 of the server certificate's DER as the server publishes it (64 hex digits). Required:
  // the client never connects to a server it cannot authenticate.
  std::string pinnedFingerprint;
  // TCP connect and TLS handshake together.
  std::chrono::milliseconds connectTimeout{10'000};
  // How long a closing connection may take to send what was queued before it is cut.
  std::chrono::milliseconds closeTimeout{2'000};
  TlsClock clock;
};

// The client transport over TCP with TLS 1.3. It accepts only the server whose certificate has
// the pinned fingerprint; chain and host name are not checked, the pin is the server's identity.
// Messages sent while connecting wait for the handshake; Poll does all the I/O.
class TlsClientTransport final : public ClientTransport {
 public:
  // Without a group the client has an I/O context of its own.
  explicit TlsClientTransport(TlsClientSettings settings, std::shared_ptr<TlsClientGroup> group = nullptr);
  ~TlsClientTransport() override;
  TlsClientTransport(const TlsClientTransport&) = delete;
  TlsClientTransport& operator=(const TlsClientTransport&) = delete;

  // The pin for the next Connect (each table server has its own certificate).
  void SetPinnedFingerprint(std::string sha256Hex);

  // A numeric IP address (or "localhost"). A connection in progress is dropped first, silently.
  void Connect(const std::string& address, std::uint16_t port) override;
  // Sends what was queued, then closes in an orderly way during later polls.
  void Disconnect() override;
  bool connected() const override;

  // A message over kMaxMessageSize drops the connection with an error.
  void Send(std::span<const std::uint8_t> message) override;
  void Poll(std::vector<TransportEvent>& events) override;
  void Flush() override;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace net
