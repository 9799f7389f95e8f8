#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "backend/HttpsCaller.h"

namespace backend {

// Kept-alive callers of one service, one for each call under way: a call takes an idle caller
// (or makes one) and gives it back when it ends, so there are never more connections than calls
// that ran at once. A caller whose connection the service closed opens a new one at its next call.
// Calls may be made from any thread.
class HttpsCallerPool {
 public:
  HttpsCallerPool(ServiceEndpoint endpoint, std::chrono::milliseconds timeout);

  // As HttpsCaller::Call.
  Result<HttpsCaller::Reply> Call(const std::string& method, const std::string& target, const std::string& body,
                                  const std::string& authorization, bool retryable, bool patient = true);
  const ServiceEndpoint& endpoint() const { return endpoint_; }
  // The callers made so far.
  std::size_t size() const;

 private:
  std::unique_ptr<HttpsCaller> Take();
  void GiveBack(std::unique_ptr<HttpsCaller> caller);

  ServiceEndpoint endpoint_;
  std::chrono::milliseconds timeout_;
  mutable std::mutex mutex_;
  std::vector<std::unique_ptr<HttpsCaller>> idle_;
  std::size_t made_ = 0;
};

}  // namespace backend
