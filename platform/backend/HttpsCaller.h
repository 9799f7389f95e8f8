#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "backend/Result.h"
#include "backend/ServiceEndpoint.h"

namespace backend {

// HTTP/1.1 calls to the backend service over one kept-alive TLS connection, made one at a time
// on the calling thread. Every call ends within its timeout. A call that could not reach the
// service is tried again until then (the service may be restarting); one that was sent and got
// no answer is tried again only when `retryable` (a read), since a write may have been applied.
class HttpsCaller {
 public:
  struct Reply {
    int status = 0;
    std::string body;
  };

  HttpsCaller(ServiceEndpoint endpoint, std::chrono::milliseconds timeout);
  ~HttpsCaller();
  HttpsCaller(const HttpsCaller&) = delete;
  HttpsCaller& operator=(const HttpsCaller&) = delete;

  // `method` "GET", "POST", "PUT" or "DELETE"; `authorization` the header's value, or empty.
  // `patient`: keep trying to connect until the timeout, rather than failing at the first refusal.
  Result<Reply> Call(const std::string& method, const std::string& target, const std::string& body, const std::string& authorization,
                     bool retryable, bool patient = true);
  const ServiceEndpoint& endpoint() const { return endpoint_; }

 private:
  struct Connection;
  Result<void> Connect(std::chrono::steady_clock::time_point deadline);
  Result<Reply> Exchange(const std::string& method, const std::string& target, const std::string& body, const std::string& authorization,
                         std::chrono::steady_clock::time_point deadline, bool& sent);

  ServiceEndpoint endpoint_;
  std::chrono::milliseconds timeout_;
  std::unique_ptr<Connection> connection_;
};

}  // namespace backend
