/*
 * Sends one HTTP request at a time over a TLS stream that is kept open between calls. Call loops
 * until its deadline: it reuses the held stream if that still looks open, otherwise runs Connect,
 * and then Exchange writes the request and reads the reply. The asynchronous operations are driven
 * on the calling thread by running the connection's own io_context, which gives a blocking call a
 * time limit. A failed exchange drops the stream, so the next attempt connects afresh.
 */
#include "backend/HttpsCaller.h"

#include <poll.h>

#include <thread>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include "backend/ServiceTls.h"

namespace backend {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using Clock = std::chrono::steady_clock;

namespace {
// 64 << 20 is 67,108,864 bytes; a longer reply body makes the read fail.
constexpr std::size_t kMaxReplyBytes = 64 << 20;
constexpr auto kReconnectPause = std::chrono::milliseconds(100);
}  // namespace

// The stream uses both io and tls, so it is declared after them and destroyed before them.
struct HttpsCaller::Connection {
  asio::io_context io;
  std::unique_ptr<asio::ssl::context> tls;
  std::unique_ptr<beast::ssl_stream<beast::tcp_stream>> stream;
  beast::flat_buffer buffer;

  // Runs the started operations until they end; the stream's expiry bounds them.
  void RunUntilDone() {
    // An io_context that has run out of work stays stopped, and run would return at once without
    // this restart.
    io.restart();
    io.run();
  }
  // True when the idle connection has been closed by the service (or has unread bytes).
  bool LooksClosed() {
    // The zero timeout makes this a check that does not wait. No bytes are expected between calls,
    // so readable data, an end of stream or a poll error all count as closed.
    pollfd check{beast::get_lowest_layer(*stream).socket().native_handle(), POLLIN, 0};
    return ::poll(&check, 1, 0) != 0;
  }
};

HttpsCaller::HttpsCaller(ServiceEndpoint endpoint, std::chrono::milliseconds timeout)
    : endpoint_(std::move(endpoint)), timeout_(timeout), connection_(std::make_unique<Connection>()) {}

HttpsCaller::~HttpsCaller() = default;

Result<void> HttpsCaller::Connect(Clock::time_point deadline) {
  Connection& c = *connection_;
  c.stream.reset();
  // Bytes left from the old stream would otherwise be parsed as the start of the next reply.
  c.buffer.clear();
  // The TLS context is built once and kept across reconnects.
  if (c.tls == nullptr) {
    auto tls = ServiceTls::ClientContext(endpoint_);
    if (!tls) return tls.error();
    c.tls = std::move(tls.value());
  }
  auto stream = std::make_unique<beast::ssl_stream<beast::tcp_stream>>(c.io, *c.tls);
  if (auto connected = ServiceTls::Connect(c.io, *stream, endpoint_, deadline); !connected) return connected;
  // Stored only after the connection succeeded, so Call can take a non-null stream as one that was
  // connected.
  c.stream = std::move(stream);
  return {};
}

Result<HttpsCaller::Reply> HttpsCaller::Exchange(const std::string& method, const std::string& target, const std::string& body,
                                                 const std::string& authorization, Clock::time_point deadline, bool& sent) {
  Connection& c = *connection_;
  http::request<http::string_body> request{http::string_to_verb(method), target, 11};
  request.set(http::field::host, endpoint_.host);
  request.set(http::field::content_type, "application/json");
  if (!authorization.empty()) request.set(http::field::authorization, authorization);
  request.body() = body;
  // Derives the Content-Length from the body, so the body must be set before this.
  request.prepare_payload();
  request.keep_alive(true);

  boost::system::error_code error;
  // Set once for both the write and the read, so together they end by the deadline.
  beast::get_lowest_layer(*c.stream).expires_at(deadline);
  http::async_write(*c.stream, request, [&](boost::system::error_code e, std::size_t) { error = e; });
  c.RunUntilDone();
  sent = true;
  if (error) return MakeError(ErrorCode::Unavailable, "the backend connection was lost: " + error.message());
  http::response_parser<http::string_body> parser;
  parser.body_limit(kMaxReplyBytes);
  http::async_read(*c.stream, c.buffer, parser, [&](boost::system::error_code e, std::size_t) { error = e; });
  c.RunUntilDone();
  if (error == beast::error::timeout) return MakeError(ErrorCode::Unavailable, "the backend did not answer in time");
  if (error) return MakeError(ErrorCode::Unavailable, "the backend connection was lost: " + error.message());
  auto response = parser.release();
  // The reply announced that the connection will close, so the next call has to open a new one.
  if (!response.keep_alive()) c.stream.reset();
  return Reply{static_cast<int>(response.result_int()), std::move(response.body())};
}

Result<HttpsCaller::Reply> HttpsCaller::Call(const std::string& method, const std::string& target, const std::string& body,
                                             const std::string& authorization, bool retryable, bool patient) {
  // One deadline covers all attempts, so retries do not extend the call beyond its timeout.
  const auto deadline = Clock::now() + timeout_;
  Error last = MakeError(ErrorCode::Unavailable, "the backend did not answer in time");
  bool answeredOnce = false;
  while (Clock::now() < deadline) {
    Connection& c = *connection_;
    const bool reused = c.stream != nullptr && !c.LooksClosed();
    if (!reused) {
      if (auto connected = Connect(deadline); !connected) {
        c.stream.reset();
        // Only an Unavailable error is repeated, and only for a patient call; anything else is
        // returned at once.
        if (connected.error().code != ErrorCode::Unavailable || !patient) return connected.error();
        last = connected.error();
        // The pause is cut to the time left: with 40 ms to go it sleeps 40 ms, not 100.
        std::this_thread::sleep_for(std::min<Clock::duration>(kReconnectPause, deadline - Clock::now()));
        continue;
      }
    }
    bool sent = false;
    auto reply = Exchange(method, target, body, authorization, deadline, sent);
    if (reply) return reply;
    // The stream may have stopped in the middle of a message, so it cannot carry another request.
    c.stream.reset();
    last = reply.error();
    // A reused connection the service closed under us: nothing was read by it, so try a fresh
    // one once; otherwise only a read may be repeated.
    if (!(reused && !answeredOnce) && !retryable) return last;
    // Set after the first failed exchange, so the extra attempt for a reused connection is given
    // once per call.
    answeredOnce = true;
  }
  return last;
}

}  // namespace backend
