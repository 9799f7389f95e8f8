#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "tasks/Task.h"

namespace backend {

class BackendCore;

// One sign-in of one user: the object stays the same for as long as that sign-in lasts, so
// comparing the objects tells whether the signed-in user changed. Main thread only.
class UserSession : public std::enable_shared_from_this<UserSession> {
 public:
  UserSession(std::weak_ptr<BackendCore> core, std::string userId, std::string email, std::string sessionId);

  const std::string& userId() const { return userId_; }
  const std::string& email() const { return email_; }
  const std::string& sessionId() const { return sessionId_; }
  // True while this is the signed-in user; false once he signed out or another user signed in.
  bool isValid() const { return valid_; }

  // A signed ID token for the table server (valid one hour). Without forceRefresh a token
  // that still has five minutes left is reused; with it a new one is always made.
  tasks::Task<std::string> RequestIdToken(bool forceRefresh = false);

 private:
  friend class Accounts;
  void Invalidate() { valid_ = false; }

  std::weak_ptr<BackendCore> core_;
  std::string userId_;
  std::string email_;
  std::string sessionId_;
  bool valid_ = true;
  std::string cachedToken_;
  std::int64_t cachedExpiresAt_ = 0;  // seconds since the epoch
};

}  // namespace backend
