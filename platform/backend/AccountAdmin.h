#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backend/AccountInfo.h"
#include "backend/CallScope.h"
#include "backend/IdTokenCodec.h"
#include "tasks/Task.h"

namespace backend {

class BackendCore;

// Account work of a service caller: the table server verifies ID tokens, the operator's tool
// creates and lists accounts, sets the starting balance and issues service credentials. In
// client mode every call fails with "Permission denied".
class AccountAdmin {
 public:
  explicit AccountAdmin(std::shared_ptr<BackendCore> core) : core_(std::move(core)) {}

  // Creates the account and its state documents without signing anybody in; the new user id.
  tasks::Task<std::string> CreateAccount(const std::string& email, const std::string& password) const;
  tasks::Task<std::vector<AccountInfo>> ListAccounts() const;
  tasks::Task<std::optional<AccountInfo>> FindAccount(const std::string& email) const;
  // The token's claims when its signature is by a key of the service and it has not expired;
  // otherwise "Unauthenticated: ..." with the reason. Checked here with the service's public
  // keys (fetched once, and again for a key not seen yet).
  tasks::Task<TokenClaims> VerifyIdToken(const std::string& token) const;
  // The balance written into each new user's read-only document.
  tasks::Task<std::int64_t> StartingBalance() const;
  tasks::Task<void> SetStartingBalance(std::int64_t balance) const;
  // A new service credential for `name` (its whole text, to be kept in a 0600 file); the
  // service only learns its hash.
  tasks::Task<std::string> IssueCredential(const std::string& name) const;
  tasks::Task<std::vector<CredentialInfo>> ListCredentials() const;
  tasks::Task<void> RevokeCredential(const std::string& id) const;

 private:
  template <class T, class Work>
  tasks::Task<T> AsService(Work work, CallScope scope = CallScope::Everything()) const;

  std::shared_ptr<BackendCore> core_;
};

}  // namespace backend
