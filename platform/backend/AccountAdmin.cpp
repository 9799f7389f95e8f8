/*
 * Turns each account administration call into a task that runs against a ServiceClient. Every
 * method wraps its arguments in a lambda and passes it to AsService, which checks the mode and
 * hands the work to the shared core. Results and errors come back through the returned task.
 */
#include "backend/AccountAdmin.h"

#include "backend/BackendCore.h"

namespace backend {

// T appears only in the return type, so callers must name it, while Work is deduced from the
// lambda.
template <class T, class Work>
tasks::Task<T> AccountAdmin::AsService(Work work, CallScope scope) const {
  // Tested before Run is called, so in client mode the work is never started and the caller gets a
  // task that has already failed.
  if (core_->options().mode != BackendOptions::Mode::Service) {
    return tasks::Task<T>::FromError(MakeError(ErrorCode::PermissionDenied, "account administration needs the service identity").Message());
  }
  return core_->Run<T>(std::move(scope), std::move(work));
}

tasks::Task<std::string> AccountAdmin::CreateAccount(const std::string& email, const std::string& password) const {
  // The strings are captured by value because the work may run after this method has returned,
  // when the caller's references may be gone.
  return AsService<std::string>([email, password](ServiceClient& client) { return client.CreateAccount(email, password); });
}

tasks::Task<std::vector<AccountInfo>> AccountAdmin::ListAccounts() const {
  return AsService<std::vector<AccountInfo>>([](ServiceClient& client) { return client.ListAccounts(); });
}

tasks::Task<std::optional<AccountInfo>> AccountAdmin::FindAccount(const std::string& email) const {
  return AsService<std::optional<AccountInfo>>([email](ServiceClient& client) { return client.FindAccount(email); });
}

tasks::Task<TokenClaims> AccountAdmin::VerifyIdToken(const std::string& token) const {
  // Checked against the service's keys: it reads no document, so it waits for no other call.
  return AsService<TokenClaims>([token](ServiceClient& client) { return client.VerifyIdToken(token); }, CallScope::Nothing());
}

// Like the other calls that pass no scope, this one runs under CallScope::Everything().
tasks::Task<std::int64_t> AccountAdmin::StartingBalance() const {
  return AsService<std::int64_t>([](ServiceClient& client) { return client.StartingBalance(); });
}

tasks::Task<void> AccountAdmin::SetStartingBalance(std::int64_t balance) const {
  return AsService<void>([balance](ServiceClient& client) { return client.SetStartingBalance(balance); });
}

tasks::Task<std::string> AccountAdmin::IssueCredential(const std::string& name) const {
  return AsService<std::string>([name](ServiceClient& client) { return client.IssueCredential(name); });
}

tasks::Task<std::vector<CredentialInfo>> AccountAdmin::ListCredentials() const {
  return AsService<std::vector<CredentialInfo>>([](ServiceClient& client) { return client.ListCredentials(); });
}

tasks::Task<void> AccountAdmin::RevokeCredential(const std::string& id) const {
  return AsService<void>([id](ServiceClient& client) { return client.RevokeCredential(id); });
}

}  // namespace backend
