/*
 * Keeps idle callers on a mutex-guarded stack and lends each to one call at a time. Call runs the
 * request without holding the lock, so calls can proceed side by side, and it gives the caller
 * back even when the reply is an error.
 */
#include "backend/HttpsCallerPool.h"

namespace backend {

HttpsCallerPool::HttpsCallerPool(ServiceEndpoint endpoint, std::chrono::milliseconds timeout)
    : endpoint_(std::move(endpoint)), timeout_(timeout) {}

std::unique_ptr<HttpsCaller> HttpsCallerPool::Take() {
  {
    std::lock_guard lock(mutex_);
    if (!idle_.empty()) {
      // Taking from the back picks the caller given back last, whose connection has been idle for
      // the shortest time.
      auto caller = std::move(idle_.back());
      idle_.pop_back();
      return caller;
    }
    ++made_;
  }
  return std::make_unique<HttpsCaller>(endpoint_, timeout_);
}

void HttpsCallerPool::GiveBack(std::unique_ptr<HttpsCaller> caller) {
  std::lock_guard lock(mutex_);
  idle_.push_back(std::move(caller));
}

Result<HttpsCaller::Reply> HttpsCallerPool::Call(const std::string& method, const std::string& target, const std::string& body,
                                                 const std::string& authorization, bool retryable, bool patient) {
  auto caller = Take();
  auto reply = caller->Call(method, target, body, authorization, retryable, patient);
  GiveBack(std::move(caller));
  return reply;
}

std::size_t HttpsCallerPool::size() const {
  std::lock_guard lock(mutex_);
  return made_;
}

}  // namespace backend
