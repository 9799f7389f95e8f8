#pragma once

#include <memory>
#include <optional>
#include <string>

#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include "backend/service/ServiceContext.h"

namespace backend::service {

// One caller's TLS connection: HTTP/1.1 requests read one at a time within the header and body
// bounds, each handed to the router on the storage thread and answered in order; an upgrade to
// /v1/listen becomes a ListenSession. Lives as long as its pending operations.
class HttpSession : public ServiceConnection, public std::enable_shared_from_this<HttpSession> {
 public:
  using Stream = boost::beast::ssl_stream<boost::beast::tcp_stream>;

  HttpSession(ServiceContext& context, boost::asio::ip::tcp::socket socket);
  ~HttpSession() override;
  void Start();
  void Shutdown() override;

 private:
  void ReadHeader();
  void ReadBody();
  void Dispatch();
  void Write(HttpAnswer answer, bool keepAlive);
  void RefuseRequest(int status, const std::string& why);
  void Close();

  ServiceContext& context_;
  std::shared_ptr<std::atomic<std::size_t>> count_ = context_.connectionCount;
  Stream stream_;
  std::string peer_;
  boost::beast::flat_buffer buffer_;
  std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> parser_;
  bool first_ = true;
  bool busy_ = false;  // a request is being read after its header, handled or answered
  bool closed_ = false;
};

}  // namespace backend::service
