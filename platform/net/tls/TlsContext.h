#pragma once

#include <memory>
#include <string>

#include <asio/ssl/context.hpp>

#include "net/tls/TlsCertificate.h"

namespace net {

// The TLS contexts of both ends: TLS 1.3 only, and no session tickets (nothing is resumed, and a
// resumed session would skip the certificate the client pins).
class TlsContext {
 public:
  static std::unique_ptr<asio::ssl::context> ForServer(const TlsCertificate& certificate, std::string& error);
  static std::unique_ptr<asio::ssl::context> ForClient();
};

}  // namespace net
