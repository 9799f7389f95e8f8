#pragma once

#include <memory>
#include <string>

#include "backend/Result.h"
#include "backend/Storage.h"
#include "backend/service/ServiceSettings.h"

namespace backend::service {

// The backend as a network service: HTTP/1.1 calls with JSON bodies and WebSocket listener
// connections over TLS 1.3, on one io thread; the storage's work on one thread of its own and
// password hashing on another. It alone opens the storage and judges every call by its
// caller's ID token or service credential.
class HttpsService {
 public:
  HttpsService(ServiceSettings settings, std::unique_ptr<Storage> storage);
  ~HttpsService();
  HttpsService(const HttpsService&) = delete;
  HttpsService& operator=(const HttpsService&) = delete;

  // Opens the storage and starts listening; fails with the reason (the storage cannot be
  // opened, the certificate cannot be read, the port is taken).
  Result<void> Start();
  int port() const;
  // The SHA-256 of the certificate's DER encoding, as callers pin it.
  const std::string& fingerprint() const;
  // Stops accepting, answers the calls in flight (for up to the stop timeout), closes every
  // connection and the storage. Idempotent.
  void Stop();

 private:
  struct Running;
  ServiceSettings settings_;
  std::unique_ptr<Storage> storage_;
  std::unique_ptr<Running> running_;
  std::string fingerprint_;
  int port_ = 0;
};

}  // namespace backend::service
