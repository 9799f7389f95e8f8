#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backend/IdTokenCodec.h"
#include "tasks/Task.h"

namespace backend {

class BackendCore;

struct AccountInfo {
  std::string userId;
  std::string email;
};

// Account work of the service identity: the table server verifies ID tokens, the operator's
// tool creates and lists accounts and sets the starting balance. In client mode every call
// fails with "Permission denied".
class AccountAdmin {
 public:
  explicit AccountAdmin(std::shared_ptr<BackendCore> core) : core_(std::move(core)) {}

  // Creates the account and its state documents without signing anybody in; the new user id.
  tasks::Task<std::string> CreateAccount(const std::string& email, const std::string& password) const;
  tasks::Task<std::vector<AccountInfo>> ListAccounts() const;
  tasks::Task<std::optional<AccountInfo>> FindAccount(const std::string& email) const;
  // The token's claims when its signature is by this store's key, it has not expired and its
  // user still exists; otherwise "Unauthenticated: ..." with the reason.
  tasks::Task<TokenClaims> VerifyIdToken(const std::string& token) const;
  // The balance written into each new user's read-only document.
  tasks::Task<std::int64_t> StartingBalance() const;
  tasks::Task<void> SetStartingBalance(std::int64_t balance) const;

 private:
  template <class T, class Work>
  tasks::Task<T> AsService(Work work) const;

  std::shared_ptr<BackendCore> core_;
};

}  // namespace backend
