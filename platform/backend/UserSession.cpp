/*
 * Hands out ID tokens, from the session's cache while one has enough life left, otherwise from the
 * client. A new request runs as work posted to the core, then returns to the main thread, where
 * the cache is updated and the caller's task completes.
 */
#include "backend/UserSession.h"

#include "backend/BackendCore.h"
#include "backend/IdTokenCodec.h"
#include "tasks/TaskCompletionSource.h"

namespace backend {

namespace {
constexpr std::int64_t kReuseMarginSeconds = 300;
}

UserSession::UserSession(std::weak_ptr<BackendCore> core, std::string userId, std::string email, std::string sessionId)
    : core_(std::move(core)), userId_(std::move(userId)), email_(std::move(email)), sessionId_(std::move(sessionId)) {}

tasks::Task<std::string> UserSession::RequestIdToken(bool forceRefresh) {
  auto core = core_.lock();
  if (core == nullptr) return tasks::Task<std::string>::Canceled();
  if (!valid_) return tasks::Task<std::string>::FromError(MakeError(ErrorCode::Unauthenticated, "the user has signed out").Message());
  const std::int64_t now = std::chrono::duration_cast<std::chrono::seconds>(core->options().clock().time_since_epoch()).count();
  // The margin is strict: a token expiring at 1000 is reused at 699 but not at 700, when exactly
  // 300 seconds remain.
  if (!forceRefresh && !cachedToken_.empty() && cachedExpiresAt_ - now > kReuseMarginSeconds) {
    return tasks::Task<std::string>::FromResult(cachedToken_);
  }
  tasks::TaskCompletionSource<std::string> source;
  if (const auto& error = core->configurationError()) return tasks::Task<std::string>::FromError(error->Message());
  // The weak reference lets the session go away during the request; the caller still gets the
  // token, only the caching is skipped.
  core->Post(CallScope::Everything(), [raw = core.get(), source, self = weak_from_this(), forceRefresh] {
    auto token = raw->client()->IdToken(forceRefresh);
    raw->mainThread()->Post([source, self, token = std::move(token)]() mutable {
      if (!token) {
        source.SetError(token.error().Message());
        return;
      }
      if (auto session = self.lock()) {
        // The expiry comes from the token's own claims; a token whose claims cannot be read is
        // delivered but not cached.
        if (auto claims = IdTokenCodec::ReadClaims(token.value())) {
          session->cachedToken_ = token.value();
          session->cachedExpiresAt_ = claims.value().expiresAt;
        }
      }
      source.SetResult(std::move(token.value()));
    });
  });
  return source.task();
}

}  // namespace backend
