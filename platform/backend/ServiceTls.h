#pragma once

#include <memory>
#include <string>

#include <chrono>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>

#include "backend/Result.h"
#include "backend/ServiceEndpoint.h"

namespace backend {

// The client side of the service's TLS: TLS 1.3 only, and the service's certificate trusted
// only when it is the pinned one, or when a CA of the given file signed it for the host.
class ServiceTls {
 public:
  static Result<std::unique_ptr<boost::asio::ssl::context>> ClientContext(const ServiceEndpoint& endpoint);
  // Sets the name the certificate is checked for (CA mode) and sent in the handshake.
  template <class Stream>
  static void Prepare(Stream& stream, const ServiceEndpoint& endpoint) {
    if (endpoint.certificateSha256.empty()) {
      stream.set_verify_callback(boost::asio::ssl::host_name_verification(endpoint.host));
      SSL_set_tlsext_host_name(stream.native_handle(), endpoint.host.c_str());
    } else {
      stream.set_verify_callback([pin = endpoint.certificateSha256](bool, boost::asio::ssl::verify_context& context) {
        return PinMatches(context, pin);
      });
    }
  }
  // After the handshake: the certificate shown is the pinned one (pin mode; always true in CA mode).
  static bool PeerMatches(SSL* connection, const ServiceEndpoint& endpoint);
  // Connects the stream (made on `io`, which nothing else runs) and shakes hands by the
  // deadline: Unavailable with why when the service cannot be reached or is not the trusted one.
  static Result<void> Connect(boost::asio::io_context& io, boost::beast::ssl_stream<boost::beast::tcp_stream>& stream,
                              const ServiceEndpoint& endpoint, std::chrono::steady_clock::time_point deadline);

 private:
  static bool PinMatches(boost::asio::ssl::verify_context& context, const std::string& pin);
};

}  // namespace backend
