#include "backend/AccountAdmin.h"

#include "backend/BackendCore.h"
#include "backend/EmailAddress.h"

namespace backend {

template <class T, class Work>
tasks::Task<T> AccountAdmin::AsService(Work work) const {
  if (core_->identity().kind != Identity::Kind::Service) {
    return tasks::Task<T>::FromError(MakeError(ErrorCode::PermissionDenied, "account administration needs the service identity").Message());
  }
  return core_->Run<T>([core = core_.get(), work = std::move(work)]() mutable { return work(*core); });
}

tasks::Task<std::string> AccountAdmin::CreateAccount(const std::string& email, const std::string& password) const {
  return AsService<std::string>([email, password](BackendCore& core) -> Result<std::string> {
    auto created = core.accounts().Register(email, password, false);
    if (!created) return created.error();
    core.hub().NoteLocalWrite();
    return created.value().userId;
  });
}

tasks::Task<std::vector<AccountInfo>> AccountAdmin::ListAccounts() const {
  return AsService<std::vector<AccountInfo>>([](BackendCore& core) -> Result<std::vector<AccountInfo>> {
    auto accounts = core.storage().ListAccounts();
    if (!accounts) return accounts.error();
    std::vector<AccountInfo> infos;
    for (const AccountRecord& account : accounts.value()) infos.push_back(AccountInfo{account.userId, account.email});
    return infos;
  });
}

tasks::Task<std::optional<AccountInfo>> AccountAdmin::FindAccount(const std::string& email) const {
  return AsService<std::optional<AccountInfo>>([email](BackendCore& core) -> Result<std::optional<AccountInfo>> {
    auto account = core.storage().FindAccountByEmail(EmailAddress::Normalize(email));
    if (!account) return account.error();
    if (!account.value()) return std::optional<AccountInfo>();
    return std::optional<AccountInfo>(AccountInfo{account.value()->userId, account.value()->email});
  });
}

tasks::Task<TokenClaims> AccountAdmin::VerifyIdToken(const std::string& token) const {
  return AsService<TokenClaims>([token](BackendCore& core) { return core.accounts().Verify(token); });
}

tasks::Task<std::int64_t> AccountAdmin::StartingBalance() const {
  return AsService<std::int64_t>([](BackendCore& core) { return core.accounts().StartingBalance(); });
}

tasks::Task<void> AccountAdmin::SetStartingBalance(std::int64_t balance) const {
  return AsService<void>(
      [balance](BackendCore& core) { return core.storage().WriteSetting(AccountService::kStartingBalanceSetting, Value(balance)); });
}

}  // namespace backend
