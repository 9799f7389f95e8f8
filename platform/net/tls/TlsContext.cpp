#include "net/tls/TlsContext.h"

#include <openssl/ssl.h>

namespace net {

namespace {

std::unique_ptr<asio::ssl::context> MakeTls13(asio::ssl::context::method method) {
  auto context = std::make_unique<asio::ssl::context>(method);
  SSL_CTX* native = context->native_handle();
  SSL_CTX_set_min_proto_version(native, TLS1_3_VERSION);
  SSL_CTX_set_max_proto_version(native, TLS1_3_VERSION);
  SSL_CTX_set_options(native, SSL_OP_NO_TICKET);
  // Both ends are ours: the compatibility records for middleboxes only cost bytes.
  SSL_CTX_clear_options(native, SSL_OP_ENABLE_MIDDLEBOX_COMPAT);
  SSL_CTX_set_session_cache_mode(native, SSL_SESS_CACHE_OFF);
  SSL_CTX_set1_groups_list(native, "X25519:P-256");
  // An idle connection gives its record buffers back (about 34 KB a connection, most of the
  // time idle between two moves); they are taken again for the next record.
  SSL_CTX_set_mode(native, SSL_MODE_RELEASE_BUFFERS);
  return context;
}

}  // namespace

std::unique_ptr<asio::ssl::context> TlsContext::ForServer(const TlsCertificate& certificate, std::string& error) {
  auto context = MakeTls13(asio::ssl::context::tls_server);
  SSL_CTX_set_num_tickets(context->native_handle(), 0);
  if (!certificate.Install(*context->native_handle(), error)) return nullptr;
  return context;
}

std::unique_ptr<asio::ssl::context> TlsContext::ForClient() {
  auto context = MakeTls13(asio::ssl::context::tls_client);
  SSL_CTX_set_verify(context->native_handle(), SSL_VERIFY_PEER, nullptr);
  return context;
}

}  // namespace net
