/*
 * Builds the client's TLS context and opens a verified connection within a deadline. An empty
 * certificateSha256 selects CA mode throughout: the context loads the CA file and Prepare() checks
 * the host name. Otherwise the pin decides, first in the verify callback during the handshake and
 * again in PeerMatches() after it. Connect() expects a stream made on the given io_context, and
 * drives that context itself until each step is done.
 */
#include "backend/ServiceTls.h"

#include <openssl/x509.h>

#include "net/tls/TlsCertificate.h"

namespace backend {

Result<std::unique_ptr<boost::asio::ssl::context>> ServiceTls::ClientContext(const ServiceEndpoint& endpoint) {
  auto context = std::make_unique<boost::asio::ssl::context>(boost::asio::ssl::context::tls_client);
  SSL_CTX_set_min_proto_version(context->native_handle(), TLS1_3_VERSION);
  SSL_CTX_set_options(context->native_handle(), SSL_OP_NO_TICKET);
  context->set_verify_mode(boost::asio::ssl::verify_peer);
  // In pin mode no CA is loaded, so OpenSSL's own chain verdict says nothing useful; the callback
  // set in Prepare() ignores it and compares fingerprints.
  if (endpoint.certificateSha256.empty()) {
    boost::system::error_code error;
    context->load_verify_file(endpoint.caFile, error);
    if (error) return MakeError(ErrorCode::InvalidArgument, "the CA file " + endpoint.caFile + " cannot be read");
  }
  return context;
}

// Called for each certificate of the chain that OpenSSL verifies. Depth 0 is the server's own
// certificate, and only there can the answer be false.
bool ServiceTls::PinMatches(boost::asio::ssl::verify_context& context, const std::string& pin) {
  // Only the certificate itself counts; what signed it does not.
  if (X509_STORE_CTX_get_error_depth(context.native_handle()) > 0) return true;
  const X509* certificate = X509_STORE_CTX_get_current_cert(context.native_handle());
  return certificate != nullptr && net::TlsCertificate::FingerprintOf(*certificate) == pin;
}

bool ServiceTls::PeerMatches(SSL* connection, const ServiceEndpoint& endpoint) {
  if (endpoint.certificateSha256.empty()) return true;
  // The get1 call hands over a reference of its own, hence the X509_free below.
  X509* certificate = SSL_get1_peer_certificate(connection);
  if (certificate == nullptr) return false;
  const bool matches = net::TlsCertificate::FingerprintOf(*certificate) == endpoint.certificateSha256;
  X509_free(certificate);
  return matches;
}

Result<void> ServiceTls::Connect(boost::asio::io_context& io, boost::beast::ssl_stream<boost::beast::tcp_stream>& stream,
                                 const ServiceEndpoint& endpoint, std::chrono::steady_clock::time_point deadline) {
  namespace asio = boost::asio;
  boost::system::error_code error;
  const auto address = asio::ip::make_address(endpoint.address(), error);
  if (error) return MakeError(ErrorCode::InvalidArgument, "the backend host " + endpoint.host + " is not a numeric address");
  const auto run = [&io] {
    // run() leaves the context stopped once its work is done; without restart() the second run,
    // for the handshake, would return at once with its handler uncalled.
    io.restart();
    io.run();
  };
  Prepare(stream, endpoint);
  auto& tcp = boost::beast::get_lowest_layer(stream);
  // An absolute time set once, so connecting and shaking hands share it. The stream's timeout acts
  // on asynchronous operations only, which is why both steps are async although the caller blocks.
  tcp.expires_at(deadline);
  tcp.async_connect(asio::ip::tcp::endpoint(address, endpoint.port), [&](boost::system::error_code e) { error = e; });
  run();
  if (error) return MakeError(ErrorCode::Unavailable, "cannot connect to the backend at " + endpoint.url() + ": " + error.message());
  // Failing to set this option does not end the connection: the handshake's handler overwrites the
  // error.
  tcp.socket().set_option(asio::ip::tcp::no_delay(true), error);
  stream.async_handshake(asio::ssl::stream_base::client, [&](boost::system::error_code e) { error = e; });
  run();
  if (error || !PeerMatches(stream.native_handle(), endpoint)) {
    return MakeError(ErrorCode::Unavailable, "the TLS handshake with the backend at " + endpoint.url() +
                                                 " failed (is its certificate the pinned one?): " + error.message());
  }
  return {};
}

}  // namespace backend
