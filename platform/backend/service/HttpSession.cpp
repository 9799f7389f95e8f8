/*
 * Runs a connection as a chain of callbacks: handshake, header, body, dispatch, write, then the
 * next header. The stream is used on the io thread; a request crosses to the storage thread and
 * its answer is posted back before it is written. Pending operations hold a shared pointer to the
 * session, so it ends when the last one lets go. `busy_` tells a stop whether an answer is still
 * owed, and `closed_` keeps later steps off a stream that is closed or handed over.
 */
#include "backend/service/HttpSession.h"

#include <boost/asio/post.hpp>
#include <boost/beast/websocket.hpp>

#include "backend/WireFormat.h"
#include "backend/service/ListenSession.h"

namespace backend::service {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

HttpSession::HttpSession(ServiceContext& context, asio::ip::tcp::socket socket) : context_(context), stream_(std::move(socket), context.tls) {
  boost::system::error_code error;
  const auto remote = beast::get_lowest_layer(stream_).socket().remote_endpoint(error);
  peer_ = error ? std::string("unknown") : remote.address().to_string();
  // Counted until destruction rather than until the close, so a count of zero also means that no
  // handler holds a session any more; the service's stop waits for that.
  ++*count_;
}

HttpSession::~HttpSession() { --*count_; }

void HttpSession::Start() {
  beast::get_lowest_layer(stream_).expires_after(context_.settings.limits.headerTimeout);
  stream_.async_handshake(asio::ssl::stream_base::server, [self = shared_from_this()](boost::system::error_code error) {
    if (error) return self->Close();
    self->ReadHeader();
  });
}

void HttpSession::Shutdown() {
  // A busy session is left to finish: Write turns keep-alive off while the service is stopping, so
  // the connection closes after its answer.
  if (!busy_) Close();
}

void HttpSession::Close() {
  if (closed_) return;
  closed_ = true;
  boost::system::error_code ignored;
  beast::get_lowest_layer(stream_).socket().shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
  beast::get_lowest_layer(stream_).close();
}

void HttpSession::ReadHeader() {
  if (context_.stopping) return Close();
  busy_ = false;
  // A parser reads one message, so each request gets a new one with its limits set again.
  // `buffer_` is kept, as it may already hold the start of the next request.
  parser_.emplace();
  parser_->header_limit(static_cast<std::uint32_t>(context_.settings.limits.maxHeaderBytes));
  parser_->body_limit(context_.settings.limits.maxBodyBytes);
  // Later requests get the idle timeout, which covers both the wait for the request and the
  // reading of its header.
  beast::get_lowest_layer(stream_).expires_after(first_ ? context_.settings.limits.headerTimeout : context_.settings.limits.idleTimeout);
  first_ = false;
  http::async_read_header(stream_, buffer_, *parser_, [self = shared_from_this()](boost::system::error_code error, std::size_t) {
    if (error == http::error::header_limit) return self->RefuseRequest(431, "the request's header is too large");
    if (error == http::error::body_limit) return self->RefuseRequest(413, "the request's body is too large");
    // The errors listed here mean that the connection ended, was cancelled or ran out of time, and
    // get no answer; what remains is treated as malformed HTTP.
    if (error && error != http::error::end_of_stream && error != asio::error::operation_aborted && error != beast::error::timeout &&
        error != asio::ssl::error::stream_truncated && error != asio::error::eof && error != asio::error::connection_reset) {
      return self->RefuseRequest(400, "the request is not readable HTTP");
    }
    if (error) return self->Close();
    self->busy_ = true;
    if (beast::websocket::is_upgrade(self->parser_->get())) {
      if (self->parser_->get().target() != "/v1/listen") return self->RefuseRequest(404, "listeners connect to /v1/listen");
      // The websocket stream keeps its own timeouts; the deadline set for the header would
      // otherwise cut the listener's connection.
      beast::get_lowest_layer(self->stream_).expires_never();
      self->closed_ = true;  // the stream now belongs to the listener session
      auto listener = std::make_shared<ListenSession>(self->context_, std::move(self->stream_), self->peer_);
      self->context_.connections.push_back(listener);
      listener->Start(self->parser_->release());
      return;
    }
    self->ReadBody();
  });
}

void HttpSession::ReadBody() {
  beast::get_lowest_layer(stream_).expires_after(context_.settings.limits.bodyTimeout);
  http::async_read(stream_, buffer_, *parser_, [self = shared_from_this()](boost::system::error_code error, std::size_t) {
    if (error == http::error::body_limit) return self->RefuseRequest(413, "the request's body is too large");
    if (error) return self->Close();
    self->Dispatch();
  });
}

void HttpSession::Dispatch() {
  auto request = parser_->release();
  HttpCall call{std::string(request.method_string()), std::string(request.target()), std::move(request.body()),
                std::string(request[http::field::authorization]), peer_};
  const bool keepAlive = request.keep_alive();
  beast::get_lowest_layer(stream_).expires_never();
  context_.toStorage([self = shared_from_this(), call = std::move(call), keepAlive]() mutable {
    self->context_.router.Handle(call, [self, keepAlive](HttpAnswer answer) {
      asio::post(self->context_.io, [self, keepAlive, answer = std::move(answer)]() mutable { self->Write(std::move(answer), keepAlive); });
    });
  });
}

void HttpSession::Write(HttpAnswer answer, bool keepAlive) {
  if (closed_) return;
  // Shared with the completion handler, because the write still reads from the response after this
  // method returns.
  auto response = std::make_shared<http::response<http::string_body>>(static_cast<http::status>(answer.status), 11);
  response->set(http::field::server, "seka-backend");
  response->set(http::field::content_type, "application/json");
  response->keep_alive(keepAlive && !context_.stopping);
  response->body() = std::move(answer.body);
  // Sets the content length from the body, so it has to come after the body is in place.
  response->prepare_payload();
  beast::get_lowest_layer(stream_).expires_after(context_.settings.limits.bodyTimeout);
  http::async_write(stream_, *response, [self = shared_from_this(), response](boost::system::error_code error, std::size_t) {
    if (error || !response->keep_alive()) return self->Close();
    self->ReadHeader();
  });
}

void HttpSession::RefuseRequest(int status, const std::string& why) {
  const Error error = MakeError(ErrorCode::InvalidArgument, why);
  if (context_.settings.logRefusals) ServiceRouter::LogRefusal(peer_, "a request", error);
  // Counts the refusal as an answer in progress, so a stop lets it be written. Keep-alive is off
  // because the rest of the refused request may still be unread and would be taken for the next
  // one.
  busy_ = true;
  Write(HttpAnswer{status, WireFormat::ErrorToJson(error).dump()}, false);
}

}  // namespace backend::service
