#include "backend/Accounts.h"

#include "backend/BackendCore.h"
#include "tasks/TaskCompletionSource.h"

namespace backend {

template <class Work>
tasks::Task<std::shared_ptr<UserSession>> Accounts::Request(Work work) {
  tasks::TaskCompletionSource<std::shared_ptr<UserSession>> source;
  core_->Post([raw = core_.get(), source, self = weak_from_this(), work = std::move(work)]() mutable {
    auto outcome = work(raw->accounts());
    raw->mainThread()->Post([source, self, outcome = std::move(outcome)]() mutable {
      auto accounts = self.lock();
      if (!outcome) {
        source.SetError(outcome.error().Message());
      } else if (accounts == nullptr) {
        source.SetCanceled();
      } else {
        source.SetResult(accounts->Adopt(outcome.value()));
      }
    });
  });
  return source.task();
}

tasks::Task<std::shared_ptr<UserSession>> Accounts::SignIn(const std::string& email, const std::string& password) {
  return Request([email, password](AccountService& accounts) { return accounts.SignIn(email, password); });
}

tasks::Task<std::shared_ptr<UserSession>> Accounts::CreateAccount(const std::string& email, const std::string& password) {
  return Request([email, password](AccountService& accounts) { return accounts.Register(email, password, true); });
}

std::shared_ptr<UserSession> Accounts::Adopt(const AccountService::SignedIn& signedIn) {
  if (current_ != nullptr) {
    current_->Invalidate();
    core_->Post([raw = core_.get(), old = current_->sessionId()] { raw->storage().DeleteSession(old); });
  }
  current_ = std::make_shared<UserSession>(core_, signedIn.userId, signedIn.email, signedIn.sessionId);
  core_->SetSignedInUser(signedIn.userId);
  RaiseChanged();
  return current_;
}

void Accounts::SignOut() {
  if (current_ == nullptr) return;
  current_->Invalidate();
  core_->Post([raw = core_.get(), session = current_->sessionId()] { raw->accounts().EndSession(session); });
  current_.reset();
  core_->SetSignedInUser("");
  RaiseChanged();
}

void Accounts::RaiseChanged() {
  core_->mainThread()->Post([self = weak_from_this()] {
    if (auto accounts = self.lock()) accounts->stateChanged_.Raise();
  });
}

}  // namespace backend
