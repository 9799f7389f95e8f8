#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "backend/Result.h"

namespace backend {

// Where the backend service is and how its certificate is trusted: pinned by the SHA-256 of
// its DER encoding (64 hex digits), or checked against a CA file with the host's name.
struct ServiceEndpoint {
  std::string host;  // a numeric IP or "localhost" (no blocking name lookups)
  std::uint16_t port = 0;
  std::string certificateSha256;
  std::string caFile;

  // "https://HOST:PORT" (a trailing '/' allowed); fails with InvalidArgument naming what is wrong.
  static Result<ServiceEndpoint> Parse(const std::string& url, const std::string& certificateSha256, const std::string& caFile);
  std::string url() const { return "https://" + host + ":" + std::to_string(port); }
  // The address to connect to ("localhost" is 127.0.0.1).
  std::string address() const { return host == "localhost" ? "127.0.0.1" : host; }
};

}  // namespace backend
